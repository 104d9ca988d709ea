// BIOS video service INT 10h (mode set, cursor, character and attribute) and the hardware cursor.
#include <array>
#include <cstddef>

#include "pc/Registers.h"
#include "pc/Video.h"
#include "pc/internal/Devices.h"
#include "pc/internal/Video.h"

namespace pc {
namespace {

// Masked off before the mode is looked up, so AL 83h selects mode 3 and leaves the text on screen.
constexpr std::uint8_t kKeepMemory = 0x80;  // mode number bit: do not clear the screen
// The 80x25 text modes: 2 (grey), 3 (colour), 7 (monochrome adapter).
constexpr std::array<std::uint8_t, 3> kTextModes = {2, 3, 7};

int cursorRow = 0;
int cursorColumn = 0;
// Keeps the requested shape even while the cursor is switched off; shownShape() adds the hidden
// bit on the way out, so switching it on again restores the shape.
std::uint16_t shape = detail::kCursorShapeAtReset;
bool display = true;

// Byte offset of a cell in text memory, or -1 when it lies beyond it.
long cellOffset(int row, int column) {
    long offset = (static_cast<long>(row) * kScreenColumns + column) * 2;
    // Both bytes of the cell must fit, the character at offset and the attribute at offset + 1.
    // The cursor may stand far off screen, so callers rely on the -1.
    return offset >= 0 && offset + 1 < static_cast<long>(kVideoMemoryBytes) ? offset : -1;
}

std::uint16_t shownShape() {
    return display ? shape : static_cast<std::uint16_t>(shape | (detail::kCursorHidden << 8));
}

void setMode(Registers& regs) {
    const auto mode = static_cast<std::uint8_t>(regs.al & ~kKeepMemory);
    bool known = false;
    for (std::uint8_t m : kTextModes) known = known || m == mode;
    if (!known) return;
    if (!(regs.al & kKeepMemory)) detail::blankTextMemory();
    cursorRow = cursorColumn = 0;
    shape = detail::kCursorShapeAtReset;
    detail::videoChanged();
}

void setShape(Registers& regs) { detail::setCursorShape(regs.cx); }

void setPosition(Registers& regs) {
    if (regs.bh != 0) return;  // only page 0 is shown
    detail::setCursorPosition(regs.dh, regs.dl);
}

void getPosition(Registers& regs) {
    regs.dh = static_cast<std::uint8_t>(cursorRow);
    regs.dl = static_cast<std::uint8_t>(cursorColumn);
    regs.cx = shownShape();
}

void readCell(Registers& regs) {
    if (regs.bh != 0) return;
    long offset = cellOffset(cursorRow, cursorColumn);
    if (offset < 0) return;
    regs.al = videoMemory()[offset];
    regs.ah = videoMemory()[offset + 1];
}

// Writes CX copies of AL with attribute BL without moving the cursor. Offsets are linear, so a run
// passes from the end of one row into the next and stops at the end of memory.
void writeCells(Registers& regs) {
    if (regs.bh != 0) return;
    long offset = cellOffset(cursorRow, cursorColumn);
    if (offset < 0) return;
    std::uint8_t* memory = videoMemory();
    for (unsigned n = 0; n < regs.cx && offset + 1 < static_cast<long>(kVideoMemoryBytes); ++n, offset += 2) {
        memory[offset] = regs.al;
        memory[offset + 1] = regs.bl;
    }
    detail::videoChanged();
}

void unused(Registers&) {}

// Indexed by AH, so the order is the function number; the unused entries hold places 4 to 7 and
// keep readCell at 8.
constexpr std::array<void (*)(Registers&), 10> kFunctions = {
    setMode, setShape, setPosition, getPosition, unused, unused, unused, unused, readCell, writeCells,
};

}  // namespace

HardwareCursor hardwareCursor() {
    std::uint16_t shown = shownShape();
    return {cursorRow, cursorColumn, static_cast<std::uint8_t>(shown >> 8), static_cast<std::uint8_t>(shown & 0xFF)};
}

namespace detail {

void videoService(Registers& regs) {
    if (regs.ah < kFunctions.size()) kFunctions[regs.ah](regs);
}

// Clamping to 0..255 lets getPosition() return both values in byte registers without loss.
// Positions beyond the screen are accepted; cellOffset() rejects those outside memory.
void setCursorPosition(int row, int column) {
    cursorRow = row < 0 ? 0 : row > 255 ? 255 : row;
    cursorColumn = column < 0 ? 0 : column > 255 ? 255 : column;
    videoChanged();
}

void setCursorShape(std::uint16_t newShape) {
    shape = newShape;
    videoChanged();
}

std::uint16_t cursorShape() { return shape; }

void setCursorDisplay(bool on) {
    display = on;
    videoChanged();
}

bool cursorDisplay() { return display; }

// Also switches the display back on, which a mode set does not, and does not call videoChanged().
void resetCursor() {
    cursorRow = cursorColumn = 0;
    shape = kCursorShapeAtReset;
    display = true;
}

}  // namespace detail
}  // namespace pc
