/*
 * Writes text and colours through pc::text and holds the line and title buffers the screens share.
 * Logical colours go through colourMap before they are set. With a mouse present, putText hides
 * its cursor around a write that may touch it.
 */
#include "screen/Screen.h"

#include <cstring>
#include <utility>

#include "pc/TextOutput.h"
#include "screen/ColourMap.h"
#include "screen/Mouse.h"
#include "screen/MouseCalls.h"
#include "screen/ScreenSlots.h"

namespace zorvad {

std::string lineBuffer;
std::string windowTitle;

namespace {

constexpr std::size_t kStatusLineWidth = 80;
constexpr int kLastStatusRow = 24;  // a full line on row 25 would scroll the screen

// The mask keeps the index within 0..15, so 17 is looked up as 1.
int mappedColour(int logical) { return colourMap[static_cast<std::size_t>(logical & 0x0F)]; }

}  // namespace

void putText(const char* cp866) {
    if (cp866 == nullptr) return;
    if (mouseState == 0) {
        pc::text::write(cp866);
        return;
    }
    const pc::text::Position at = pc::text::position();
    const long length = static_cast<long>(std::strlen(cp866));
    // Asks the driver directly, so drawing does not change the mouseColumn and mouseRow a screen
    // is working with.
    const pc::Registers mouse = callMouseDriver(kMousePosition);
    const bool covered = mouseOnStretch(mouseCell(mouse.cx), mouseCell(mouse.dx), at.row, at.column, length);
    if (covered) callMouseDriver(kMouseHideCursor);
    pc::text::write(cp866);
    if (covered) callMouseDriver(kMouseShowCursor);
}

void setLineBuffer(std::string cp866) { lineBuffer = std::move(cp866); }

void setWindowTitle(std::string cp866) { windowTitle = std::move(cp866); }

void setTextColours(int textColour, int background) {
    pc::text::setTextColour(mappedColour(textColour));
    pc::text::setBackgroundColour(mappedColour(background));
}

void setTextPosition(int row, int column) { pc::text::setPosition(row, column); }

void showStatusLine(int row) {
    if (row < 1 || row > kLastStatusRow) return;
    lineBuffer.resize(std::strlen(lineBuffer.c_str()));  // the line ends at its terminator
    // Cuts or pads to 80 so the whole row is overwritten; lineBuffer itself keeps this length
    // afterwards.
    lineBuffer.resize(kStatusLineWidth, ' ');
    pc::text::setPosition(row, 1);
    pc::text::setBackgroundColour(colourMap[0]);
    pc::text::setTextColour(colourMap[7]);
    putText(lineBuffer);
}

void resetScreenState() {
    lineBuffer.clear();
    windowTitle.clear();
    for (auto& slot : screenPages) slot.fill(0);
}

}  // namespace zorvad
