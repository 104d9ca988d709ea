// The virtual PC on the real world: monotonic clock, terminal, signals, watched file descriptors.
//
// When the host wakes (wait(), run by the pump):
// - It never wakes later than the PC's next event is due. Keys, signals and a device's first byte
//   after a pause wake it at once.
// - Once awake it runs ahead, up to the wake quantum (120 ms) past its clock, the events that need
//   nothing from outside the PC: the UART's transmitter and the in-process simulator's replies, each
//   on its own due machine time with its interrupts. A timer tick never runs early and nothing runs
//   ahead past one. A byte handed early to a real device is paced by the kernel and the hardware.
//   With interrupts off (the BIOS serial path, polling the UART) each pass of the pump runs one
//   event, so the program looks at the chip between two received bytes, however many are due.
// - A serial device's input, once a byte has come, is not polled again for 8 character times (at
//   most the quantum; InputHold.h), but always 2 ms before the PC's next event is due, so that a
//   reply that came before a tick reaches the UART before the tick runs. Bytes read together are
//   stamped a character time apart, the last at the read, as the wire brought them.
// - Quantum 0: every event on its time, every byte read at once. The test machine does not run
//   ahead at all, so virtual time in the tests knows nothing of this.
// docs/benchmarks.md has the figures behind the rule.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/Machine.h"
#include "pc/host/InputDecoder.h"
#include "pc/host/InputSink.h"
#include "pc/host/ScreenPresenter.h"
#include "pc/host/ToneBell.h"
#include "pc/host/posix/TerminalCharset.h"

namespace pc::host {

class CursesScreen;
class SignalPipe;

class HostMachine : public Backend {
public:
    // The terminal is `inputFd` / `outputFd`; it is taken over only when there is something to show.
    explicit HostMachine(int inputFd = 0, int outputFd = 1);
    ~HostMachine() override;
    HostMachine(const HostMachine&) = delete;
    HostMachine& operator=(const HostMachine&) = delete;

    // Backend.
    Nanoseconds now() override;
    void wait(Nanoseconds deadline) override;
    Nanoseconds runAhead() override { return wakeQuantum_; }
    void present(bool force) override;
    std::int64_t calendarSeconds() override;
    void speaker(bool on, int frequency) override;
    void finish(int exitCode, std::string_view standardOutputUtf8) override;

    // Host objects' file descriptors, polled by wait(); the handler gets poll()'s revents.
    // Watching an fd again replaces its handler.
    using FdHandler = std::function<void(short revents)>;
    void watch(int fd, short events, FdHandler handler);
    void unwatch(int fd);
    // The fd need not be polled before `until` (at most a wake quantum from now): its input is
    // read together later, yet always before the PC's next event is due (InputHold.h).
    void hold(int fd, Nanoseconds until);
    // While a held input is read as the PC's next event falls due, the time what it reads
    // counts as read at (just before the event); INT64_MAX otherwise.
    Nanoseconds heldReadAt() const { return heldReadAt_; }
    // Run by finish(), before standard output is written: devices let go of what they hold.
    void onFinish(std::function<void()> release);
    // Run each time before wait() looks for input or sleeps: devices hand over what they gathered.
    void beforeWait(std::function<void()> flush);

    // The host never wakes later than an event is due. Once awake, it runs the events that need
    // nothing from outside (a UART's transmitter) up to this far ahead, and a serial device's
    // input may wait this long to be read together. 0: every event on its time, every byte read
    // at once. Nothing runs ahead past a timer tick, so the default only has to outlast a
    // request at the slowest speed (23 characters at 2400 baud, 96 ms): a request goes to the
    // device in one write, whose own UART spaces the bytes on the wire.
    static constexpr Nanoseconds kDefaultWakeQuantum = 120 * kMillisecond;
    void setWakeQuantum(Nanoseconds quantum) { wakeQuantum_ = quantum; }

    // SIGQUIT ends the program as SIGTERM does (the client's way), instead of killing it with a
    // core dump, unless it was inherited as ignored.
    void endOnQuit();

    bool terminalActive() const;
    // Bytes written to the terminal so far.
    std::uint64_t terminalBytes() const;
    // Times wait() has slept and woken, for the benchmarks.
    std::uint64_t wakeUps() const { return wakeUps_; }

private:
    struct Watch {
        int fd;
        short events;
        FdHandler handler;
        Nanoseconds heldUntil = INT64_MIN;
    };

    void startTerminal();
    void stopTerminal();
    void render();
    // The terminal's contents are unknown (resized, resumed): all of it is painted again.
    void repaint();
    void readTerminal(short revents);
    void handleSignals();
    void loseTerminal();
    bool readHeld(Nanoseconds due);

    int inputFd_;
    int outputFd_;
    std::int64_t startNs_;
    std::unique_ptr<SignalPipe> signals_;
    std::unique_ptr<CursesScreen> screen_;
    TerminalCharset charset_;
    std::string fallbackNote_;  // said on standard error once the program has ended
    PcInputSink sink_;
    ScreenPresenter presenter_{sink_};
    InputDecoder decoder_{presenter_.input()};
    std::vector<Watch> watches_;
    std::vector<std::function<void()>> releases_;
    std::vector<std::function<void()>> flushes_;
    Nanoseconds wakeQuantum_ = kDefaultWakeQuantum;
    bool terminalLost_ = false;
    bool finished_ = false;
    ToneBell bell_;
    std::uint64_t closedBytes_ = 0;
    std::uint64_t wakeUps_ = 0;
    Nanoseconds heldReadAt_ = INT64_MAX;
};

}  // namespace pc::host
