// The master's receive path under arbitrary bytes at arbitrary times: the serial driver, the
// UART model and the BIOS transfer, exchange after exchange, on the test machine's virtual time.
// Every exchange must end with a result the modes know, the driver idle again, the frames whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "link/Exchange.h"
#include "link/ExchangeResult.h"
#include "link/Frame.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "modes/SystemReset.h"
#include "pc/Clock.h"
#include "pc/Schedule.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"

namespace {

using fuzzsupport::require;

// The far end: after each request it sends the next piece of the input, each byte after a pause
// the input chooses (also far past the time-out, also before the request is done), some with a
// framing error; bytes left over arrive unasked.
class FuzzLine : public pc::Line {
public:
    FuzzLine(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    void attach(pc::LineReceiver* receiver) override { receiver_ = receiver; }
    void detach() override { receiver_ = nullptr; }
    bool present() override { return true; }
    void transmit(std::uint8_t) override {
        if (++sent_ % zorvad::kFrameSize == 0 || next() & 0x80) sendPiece();
    }
    void configure(int, std::uint8_t) override {}
    void setModemControl(bool, bool) override {}
    std::string deviceName() const override { return "fuzz"; }
    std::string problem() const override { return {}; }
    bool exhausted() const { return at_ >= size_; }

private:
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    void sendPiece() {
        const int count = next() % 48;
        pc::Nanoseconds when = pc::machineTime();
        for (int i = 0; i < count && !exhausted(); ++i) {
            const std::uint8_t pause = next();
            // Mostly a character time or so, now and then long enough to trip the watchdog.
            when += pause < 0xF0 ? pause * 20'000 : (pause - 0xEF) * 100 * pc::kMillisecond;
            const std::uint8_t byte = next();
            const bool framing = pause == 0x7F;
            pc::schedule(when, [this, byte, framing] {
                if (receiver_ != nullptr) receiver_->receiveFromLine(byte, framing);
            });
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::size_t sent_ = 0;
    pc::LineReceiver* receiver_ = nullptr;
};

bool known(zorvad::ExchangeResult r) { return (r >= 0 && r <= 9) || r == 10 || r == 11; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvad;
    if (size < 1) return 0;
    resetSystemState();
    const bool bios = data[0] & 1;
    FuzzLine line(data + 1, size - 1);
    pc::TestMachine tm;
    pc::attachLine(pc::kCom1, &line);
    const int code = tm.run(
        [&] {
            hookTimer(1);
            require(openPort() == 0);
            if (bios) {
                biosMode = 1;
                closePort();
            }
            const char commands[] = {'4', 'T', '8', 'U', '5'};
            for (int round = 0; round < 12 && !line.exhausted(); ++round) {
                const ExchangeResult r = exchange(1 + round % 16, commands[round % 5], 800, 0);
                require(known(r));
                require(transferActive == 0 && transferState == 0);
                require(requestFrame[0] == 0x01 && requestFrame[kFrameCheck] == frameCheck(requestFrame));
                if (r != exchangeNoLink && r != exchangeBadReply) require(replyFrame[0] == 0x01);
            }
            closePort();
            hookTimer(0);
        },
        600 * pc::kSecond);
    require(code == 0);
    pc::attachLine(pc::kCom1, nullptr);
    resetSystemState();
    return 0;
}
