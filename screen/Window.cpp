/*
 * Draws a framed box through the text output, lays the shared title over its top border, then
 * darkens the cells to the right and below through the video BIOS. The colours set first serve the
 * frame, the title and a last cell written directly. The shadow keeps the characters it finds, so
 * it has to come after whatever is drawn beneath it. Text positions count from 1, BIOS positions
 * from 0.
 */
#include "screen/Window.h"

#include <cstdint>
#include <string>
#include <utility>

#include "pc/Cp866.h"
#include "pc/Interrupts.h"
#include "pc/TextOutput.h"
#include "pc/Video.h"
#include "screen/ColourMap.h"
#include "screen/MouseCalls.h"
#include "screen/Screen.h"

namespace zorvad {
namespace {

constexpr char kTopLeft = "╒"_cp[0];
constexpr char kTopRight = "╕"_cp[0];
constexpr char kBottomLeft = "╘"_cp[0];
constexpr char kBottomRight = "╛"_cp[0];
constexpr char kHorizontal = "═"_cp[0];
constexpr char kVertical = "│"_cp[0];

constexpr std::uint8_t kShadowAttribute = 0x07;

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

std::string frameLine(char first, char fill, char last, int inner) {
    std::string line(1, first);
    line.append(static_cast<std::size_t>(inner), fill);
    line += last;
    return line;
}

// Video BIOS, page 0, rows and columns counted from 0.
void biosSetCursor(int row, int column) {
    pc::Registers regs;
    regs.ah = 0x02;
    regs.bh = 0;
    regs.dh = static_cast<std::uint8_t>(row);
    regs.dl = static_cast<std::uint8_t>(column);
    pc::callService(pc::kVectorVideo, regs);
}

std::uint8_t biosReadCharacter() {
    pc::Registers regs;
    regs.ah = 0x08;
    regs.bh = 0;
    pc::callService(pc::kVectorVideo, regs);
    return regs.al;
}

// This BIOS call leaves the cursor where it is, so a read and a write after one biosSetCursor hit
// the same cell; cx is the repeat count.
void biosWriteCell(std::uint8_t character, std::uint8_t attribute) {
    pc::Registers regs;
    regs.ah = 0x09;
    regs.al = character;
    regs.bh = 0;
    regs.bl = attribute;
    regs.cx = 1;
    pc::callService(pc::kVectorVideo, regs);
}

// Darkens one cell (1-based), keeping its character.
void shadeCell(int row, int column) {
    biosSetCursor(row - 1, column - 1);
    biosWriteCell(biosReadCharacter(), kShadowAttribute);
}

}  // namespace

// The corners may come in either order. Coordinates off the screen, or a box without width or
// height, draw nothing and leave the colours and the title as they were.
void drawWindow(int left, int top, int right, int bottom, int textColour, int background) {
    if (!inRange(left, 1, pc::kScreenColumns) || !inRange(right, 1, pc::kScreenColumns)) return;
    if (!inRange(top, 1, pc::kScreenRows) || !inRange(bottom, 1, pc::kScreenRows)) return;
    if (left == right || top == bottom) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);

    setTextColours(textColour, background);
    // One less than the number of columns: left 10 and right 20 give w = 10, and each line is a
    // corner, 9 fill characters and a corner, 11 cells.
    const int w = right - left;
    // Text that ends in the screen's last cell would scroll the screen up; that cell is put
    // in place through the BIOS instead, once the mouse cursor is out of the way.
    const bool endsInLastCell = bottom == pc::kScreenRows && right == pc::kScreenColumns;

    pc::text::setPosition(top, left);
    putText(frameLine(kTopLeft, kHorizontal, kTopRight, w - 1));
    const std::string middle = frameLine(kVertical, ' ', kVertical, w - 1);
    for (int row = top + 1; row < bottom; ++row) {
        pc::text::setPosition(row, left);
        putText(middle);
    }
    std::string last = frameLine(kBottomLeft, kHorizontal, kBottomRight, w - 1);
    if (endsInLastCell) last.pop_back();
    pc::text::setPosition(bottom, left);
    putText(last);

    if (!windowTitle.empty()) {
        // The cut stays in the buffer: the next window reuses it unless the caller refills it.
        const std::size_t room = w > 2 ? static_cast<std::size_t>(w - 2) : 0;
        // The title starts at left + 2 and must stop before the right corner: with left 10 and
        // right 20 it gets 8 cells, columns 12..19. With w of 1 or 2 there is no room and the cut
        // empties it, hence the second test.
        if (windowTitle.size() > room) setWindowTitle(windowTitle.substr(0, room));
        if (!windowTitle.empty()) {
            pc::text::setPosition(top, left + 2);
            putText(windowTitle);
        }
    }

    hideMouseCursor();
    if (endsInLastCell) {
        const auto attribute = static_cast<std::uint8_t>(pc::text::textColour() | pc::text::backgroundColour() << 4);
        biosSetCursor(bottom - 1, right - 1);
        biosWriteCell(static_cast<std::uint8_t>(kBottomRight), attribute);
    }
    // The shadow is offset by one cell: it starts one column in and one row down, and its bottom
    // strip runs one column past the right edge where the screen has one.
    if (bottom < pc::kScreenRows)
        for (int column = left + 1; column <= right + 1 && column <= pc::kScreenColumns; ++column)
            shadeCell(bottom + 1, column);
    if (right < pc::kScreenColumns)
        for (int row = top + 1; row <= bottom; ++row) shadeCell(row, right + 1);
    pc::text::displayCursor(false);
    showMouseCursor();
}

}  // namespace zorvad
