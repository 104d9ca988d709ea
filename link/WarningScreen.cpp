/*
 * Takes over the whole screen for one question and turns the answer into go on or leave. It resets
 * the video mode, paints the given lines and waits for one key; the caller must restore colours
 * and screen.
 */
#include "link/WarningScreen.h"

#include <cstring>

#include "pc/Interrupts.h"
#include "pc/Registers.h"
#include "pc/TextOutput.h"
#include "pc/Video.h"
#include "screen/ColourMap.h"
#include "screen/Keyboard.h"

namespace zorvad {

namespace {
// At the PC timer's 18.2 ticks a second this is about 55 seconds.
constexpr int kAnswerTicks = 999;
constexpr int kEnter = 13;
constexpr int kExtraRow = 24;
}  // namespace

int showWarningScreen(const WarningLine* lines, int count, const char* extra) {
    pc::Registers regs;
    regs.ax = 0x0003;
    pc::callService(pc::kVectorVideo, regs);
    pc::text::displayCursor(false);
    pc::text::setTextColour(colourMap[15]);
    pc::text::setBackgroundColour(colourMap[1]);
    pc::text::clearScreen();
    for (int i = 0; i < count; ++i) {
        pc::text::setPosition(lines[i].row, lines[i].column);
        pc::text::write(lines[i].text);
    }
    if (extra != nullptr && extra[0] != '\0') {
        int length = static_cast<int>(std::strlen(extra));
        // Centres the text, counting columns from 1: 20 characters on 80 columns start at (80 -
        // 20) / 2 + 1 = 31.
        int column = length >= pc::kScreenColumns ? 1 : (pc::kScreenColumns - length) / 2 + 1;
        char row[pc::kScreenColumns + 1] = {};
        std::strncpy(row, extra, pc::kScreenColumns);  // one row, never wrapped into the next
        pc::text::setPosition(kExtraRow, column);
        pc::text::write(row);
    }
    presetLastKey(1);  // not Enter: the time running out means leaving
    waitKey(kAnswerTicks);
    return lastKey == kEnter ? 1 : 0;
}

}  // namespace zorvad
