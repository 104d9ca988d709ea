// The BIOS serial path (INT 14h, interrupts off) on a real device: whatever chunks the far end's
// adapter hands the replies over in, the BIOS hears every byte, as on a wire.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "NullTerminalHost.h"
#include "Pty.h"
#include "pc/Interrupts.h"
#include "pc/IoPorts.h"
#include "pc/Registers.h"
#include "pc/Serial.h"
#include "pc/host/posix/HostMachine.h"
#include "pc/host/posix/SerialDevice.h"

namespace pc::host {
namespace {

using testing::Pty;

constexpr std::size_t kFrame = 23;
constexpr int kExchanges = 16;

// The controllers' end of the line: takes a request whole, then writes its reply in chunks of
// `chunk` bytes, `gapNs` apart (0: the chunks together), from the host's own poll.
class ChunkedPeer {
public:
    ChunkedPeer(HostMachine& host, Pty& pty, std::size_t chunk, Nanoseconds gapNs)
        : host_(host), pty_(pty), chunk_(chunk), gapNs_(gapNs) {
        host_.watch(pty_.master(), POLLIN, [this](short) { readRequest(); });
        if (gapNs_ > 0) {
            timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
            host_.watch(timer_, POLLIN, [this](short) { tick(); });
        }
    }
    ~ChunkedPeer() {
        host_.unwatch(pty_.master());
        if (timer_ >= 0) {
            host_.unwatch(timer_);
            ::close(timer_);
        }
    }
    int requests() const { return requests_; }
    static std::string replyFor(int exchange) {
        std::string reply(kFrame, '0');
        reply[0] = '\x01';
        reply[3] = static_cast<char>('A' + exchange);
        reply[kFrame - 1] = static_cast<char>(0x40 + exchange);
        return reply;
    }

private:
    void readRequest() {
        char buffer[256];
        ssize_t n = ::read(pty_.master(), buffer, sizeof buffer);
        if (n <= 0) return;
        heard_ += static_cast<std::size_t>(n);
        if (heard_ < kFrame) return;
        heard_ -= kFrame;
        pending_ = replyFor(requests_++);
        if (gapNs_ == 0) {
            while (!pending_.empty()) sendChunk();
            return;
        }
        sendChunk();
        itimerspec every{};
        every.it_interval.tv_nsec = gapNs_;
        every.it_value.tv_nsec = gapNs_;
        timerfd_settime(timer_, 0, &every, nullptr);
    }
    void tick() {
        std::uint64_t expirations = 0;
        [[maybe_unused]] ssize_t n = ::read(timer_, &expirations, sizeof expirations);
        if (!pending_.empty()) sendChunk();
        if (pending_.empty()) {
            itimerspec off{};
            timerfd_settime(timer_, 0, &off, nullptr);
        }
    }
    void sendChunk() {
        const std::size_t take = std::min(chunk_, pending_.size());
        pty_.send(pending_.substr(0, take));
        pending_.erase(0, take);
    }

    HostMachine& host_;
    Pty& pty_;
    std::size_t chunk_;
    Nanoseconds gapNs_;
    int timer_ = -1;
    std::size_t heard_ = 0;
    std::string pending_;
    int requests_ = 0;
};

Registers int14(std::uint8_t function, std::uint8_t al = 0) {
    Registers regs;
    regs.ah = function;
    regs.al = al;
    regs.dx = 0;
    callService(kVectorSerial, regs);
    return regs;
}

class BiosOverDeviceTest : public testing::NullTerminalHostTest {
protected:
    Pty pty;

    ~BiosOverDeviceTest() override { attachLine(kCom1, nullptr); }

    // One exchange the way the program's BIOS mode makes it: the request through INT 14h, then
    // the reply's 23 characters with interrupts off. True when every byte came as sent.
    static bool exchange(int number) {
        for (std::size_t i = 0; i < kFrame; ++i) int14(0x01, i == 0 ? 0x01 : 0x30);
        const std::string want = ChunkedPeer::replyFor(number);
        std::string got;
        bool clean = true;
        disableInterrupts();
        for (std::size_t i = 0; i < kFrame; ++i) {
            Registers regs = int14(0x02);
            if (regs.ah != 0) clean = false;
            if (regs.ah & 0x80) break;
            got.push_back(static_cast<char>(regs.al));
        }
        enableInterrupts();
        return clean && got == want;
    }
};

TEST_F(BiosOverDeviceTest, EveryReplyIsHeardWhateverChunksItComesIn) {
    struct Case {
        const char* what;
        std::size_t chunk;
        Nanoseconds gapNs;
    };
    const Case cases[] = {
        {"in one write", kFrame, 0},
        {"in chunks of 17", 17, 0},
        {"in chunks of 17, 16 ms apart", 17, 16 * kMillisecond},
        {"in chunks of 5, 2 ms apart", 5, 2 * kMillisecond},
        {"byte by byte, 1.05 ms apart", 1, 1'050'000},
    };
    ASSERT_TRUE(pty.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SerialDevice device(host, pty.path());
        attachLine(kCom1, &device);
        int14(0x00, 0xE3);          // 9600 8N1
        outb(kCom1Base + 2, 0x05);  // the FIFO on, as the program left it at start-up
        ChunkedPeer peer(host, pty, c.chunk, c.gapNs);
        int answered = 0;
        for (int i = 0; i < kExchanges; ++i) answered += exchange(i) ? 1 : 0;
        EXPECT_EQ(answered, kExchanges);
        EXPECT_EQ(peer.requests(), kExchanges);
        attachLine(kCom1, nullptr);
    }
}

}  // namespace
}  // namespace pc::host
