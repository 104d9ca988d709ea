// The virtual PC on Windows: performance counter, console, the console's control handler, and the
// event handles of COM ports, all waited on at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/Machine.h"
#include "pc/host/ConsoleInput.h"
#include "pc/host/InputSink.h"
#include "pc/host/ScreenPresenter.h"
#include "pc/host/ToneBell.h"

namespace pc::host {

class ConsoleScreen;

class HostMachine : public Backend {
public:
    // The console is taken over only when there is something to show.
    HostMachine();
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

    // Host objects' event handles (a COM port's overlapped reads and writes), waited on by
    // wait(); the handler runs when one is signalled. Watching a handle again replaces its handler.
    using EventHandler = std::function<void()>;
    void watch(void* event, EventHandler handler);
    void unwatch(void* event);
    // The handle need not be waited on before `until` (at most a wake quantum from now): its
    // input is read together later, yet always before the PC's next event is due (InputHold.h).
    void hold(void* event, Nanoseconds until);
    // Run by finish(), before standard output is written: devices let go of what they hold.
    void onFinish(std::function<void()> release);

    // As on POSIX: the host never wakes later than an event is due and runs ahead this far.
    static constexpr Nanoseconds kDefaultWakeQuantum = 10 * kMillisecond;
    void setWakeQuantum(Nanoseconds quantum) { wakeQuantum_ = quantum; }

    // For the client, as on POSIX (where SIGQUIT then ends it the orderly way): Windows has no such
    // signal; Ctrl-C, Ctrl-Break and a closed console end it the orderly way already.
    void endOnQuit() {}

    bool terminalActive() const;
    std::uint64_t wakeUps() const { return wakeUps_; }

private:
    struct Watch {
        void* event;
        EventHandler handler;
        Nanoseconds heldUntil = INT64_MIN;
    };

    void startConsole();
    void stopConsole();
    void render();
    void readConsole();

    std::int64_t frequency_;
    std::int64_t startTicks_;
    std::unique_ptr<ConsoleScreen> screen_;
    PcInputSink sink_;
    ScreenPresenter presenter_{sink_};
    ConsoleMouseDecoder mouse_;
    std::vector<Watch> watches_;
    std::vector<std::function<void()>> releases_;
    Nanoseconds wakeQuantum_ = kDefaultWakeQuantum;
    bool finished_ = false;
    ToneBell bell_;
    std::uint64_t wakeUps_ = 0;
};

}  // namespace pc::host
