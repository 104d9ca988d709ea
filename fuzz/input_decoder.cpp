// Fuzzes the terminal input decoder: any bytes, split anywhere, must end as keys and mouse
// events in range, with nothing held back once the escape delay has passed.
#include <cstddef>
#include <cstdint>

#include "pc/host/InputDecoder.h"

namespace {

class CheckingSink : public pc::host::InputSink {
public:
    void key(std::uint8_t character, std::uint8_t scanCode) override {
        if (character == 0 && scanCode == 0) __builtin_trap();
    }
    void ctrlBreak() override {}
    void mouseMove(int x, int y) override {
        if (x < 0 || x > 632 || y < 0 || y > 192 || x % 8 != 0 || y % 8 != 0) __builtin_trap();
    }
    void mouseButton(int button, bool down) override {
        if (button < 0 || button > 2) __builtin_trap();
        unsigned bit = 1u << button;
        // A button goes up only after it went down.
        if (!down && !(held & bit)) __builtin_trap();
        held = down ? held | bit : held & ~bit;
    }
    unsigned held = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckingSink sink;
    pc::host::InputDecoder decoder(sink);
    pc::Nanoseconds now = 0;
    // The first byte says where the input is cut into reads and whether the delay passes between.
    std::uint8_t plan = size > 0 ? data[0] : 0;
    std::size_t chunk = 1 + (plan & 0x0F);
    bool pause = plan & 0x10;
    for (std::size_t at = size > 0 ? 1 : 0; at < size; at += chunk) {
        std::size_t n = size - at < chunk ? size - at : chunk;
        decoder.feed(data + at, n, now);
        now += pause ? pc::host::kEscapeDelay : pc::kMillisecond;
        decoder.expire(now);
    }
    now += pc::host::kEscapeDelay;
    decoder.expire(now);
    if (decoder.holding()) __builtin_trap();
    return 0;
}
