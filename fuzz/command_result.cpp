// Arbitrary replies and outcomes through the result window's lines: never a read past a frame,
// every line fits the window, no control code reaches the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "modes/CommandResult.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvad;
    if (size < 4) return 0;
    static constexpr char commands[] = {'1', '3', '4', '5', '6', '7', '9', '0', 'T', '8', 'U'};
    CommandOutcome o;
    o.command = commands[data[0] % sizeof commands];
    o.result = static_cast<std::int8_t>(data[1]);
    // Only the commands with a state rule run the Test first.
    const bool checked = o.command == '1' || o.command == '3' || o.command == '5' || o.command == '6' ||
                         o.command == '9';
    o.precheckUsed = checked ? data[2] & 1 : 0;
    o.precheckDone = data[2] >> 1 & 1;
    o.precheckEnabled = data[2] >> 2 & 1;
    o.stateChar = static_cast<char>(data[3]);
    data += 4;
    size -= 4;
    Frame* frames[] = {&o.testRequest, &o.testReply, &o.request, &o.reply};
    std::size_t at = 0;
    for (Frame* frame : frames)
        for (std::uint8_t& byte : *frame) byte = at < size ? data[at++] : 0;

    int row = resultFirstRow;
    for (const ResultLine& line : commandResultLines(o)) {
        if (line.row != row++ || line.row > 18) std::abort();  // inside the window, in order
        if (line.text.size() > 69) std::abort();               // columns 8..76
        for (char c : line.text)
            if (static_cast<unsigned char>(c) < 0x20) std::abort();
        if (line.textColour != requestLineColour && line.textColour != resultLineColour) std::abort();
    }
    return 0;
}
