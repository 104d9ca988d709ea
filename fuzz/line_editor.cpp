// Arbitrary keys typed into the line editor, in a field of any width anywhere on the screen:
// Enter gives exactly the field's width, Esc the text as it was, and nothing is drawn outside
// the field's row.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "link/TimerHook.h"
#include "modes/SystemReset.h"
#include "pc/Clock.h"
#include "pc/TestMachine.h"
#include "pc/Video.h"
#include "screen/LineEditor.h"
#include "screen/Screen.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvad;
    if (size < 4) return 0;
    resetSystemState();
    // Not the bottom row: text written into its last cell scrolls the screen, as on the PC.
    const int row = 1 + data[1] % 24;
    const int column = 1 + data[2] % 80;
    const int width = 1 + data[0] % (81 - column);  // the field within its row
    const std::size_t startLength = data[3] % 100;
    data += 4;
    size -= 4;
    std::string start;
    for (std::size_t i = 0; i < startLength && i < size; ++i) start += static_cast<char>(data[i] ? data[i] : ' ');
    const std::size_t first = start.size();

    pc::TestMachine tm;
    std::uint8_t before[pc::kScreenBytes];
    const std::uint8_t* video = pc::videoMemory();
    // Keys: a byte, 0 then a scan code; the last key ends the edit.
    pc::Nanoseconds at = pc::kMillisecond;
    for (std::size_t i = first; i < size; ++i, at += pc::kMillisecond) {
        const std::uint8_t k = data[i];
        if (k == 0 && i + 1 < size) {
            const std::uint8_t scan = data[++i];
            tm.at(at, [&tm, scan] { tm.extendedKey(scan); });
        } else if (k != 13 && k != 27) {
            tm.at(at, [&tm, k] { tm.key(k); });
        }
    }
    const bool escape = size > 0 && data[size - 1] & 1;
    tm.at(at, [&tm, escape] { tm.key(escape ? 27 : 13); });

    int result = -1;
    const int code = tm.run(
        [&] {
            hookTimer(1);
            for (std::size_t i = 0; i < pc::kScreenBytes; ++i) before[i] = video[i];
            lineBuffer = start;
            result = editLine(row, column, width);
            hookTimer(0);
        },
        3600 * pc::kSecond);
    require(code == 0);
    require(result == 0 || result == 1);
    if (result == 0) require(lineBuffer.size() == static_cast<std::size_t>(width));
    if (result == 1) require(lineBuffer == start);
    for (int r = 0; r < pc::kScreenRows; ++r) {
        if (r == row - 1) continue;
        for (int c = 0; c < pc::kScreenColumns * 2; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * pc::kScreenColumns * 2 + c);
            require(video[i] == before[i]);
        }
    }
    resetSystemState();
    return 0;
}
