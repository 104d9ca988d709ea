// The help viewer: a text in a framed window, scrolled by keys or by the scroll bar on its border.
#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "base/ModeResult.h"
#include "pc/Cp866.h"
#include "pc/Interrupts.h"
#include "screen/HelpTexts.h"
#include "screen/HelpViewer.h"
#include "screen/Keyboard.h"
#include "screen/Keys.h"
#include "screen/Mouse.h"
#include "screen/Screen.h"
#include "screen/ScreenSlots.h"
#include "screen/Window.h"

namespace zorvad {
namespace {

constexpr int kHelpSlot = 0;
constexpr int kTextColumn = 3;
constexpr int kTextEnd = 79;  // text rows are cut before this column
constexpr int kBarColumn = 80;

constexpr char kUpArrow[] = "\x18";
constexpr char kDownArrow[] = "\x19";
constexpr auto kBorder = "│"_cp;
constexpr auto kThumb = "╪"_cp;

struct TopicWindow {
    int top;
    int bottom;
};
// The general text gets one row more at each end than the mode texts.
constexpr TopicWindow kTopicWindows[kHelpTopicCount] = {{4, 24}, {5, 23}, {5, 23}, {5, 23}, {5, 23}};

// State of one viewing. wt and wb are the rows of the window's top and bottom borders, span is
// their distance, and page is the number of text rows between them. lastDrawn and lastThumb start
// at -1 so that the first pass draws the text and has no old thumb to erase.
struct Viewer {
    int wt = 0, wb = 0;
    int count = 0;
    int span = 0;
    int page = 0;
    int first = 0;
    int lastDrawn = -1;
    bool upLit = false, downLit = false, arrowsChanged = false;
    int thumb = 0;
    int lastThumb = -1;
    bool dragging = false;
    int result = 0;
    bool closed = false;

    void lineUp() {
        if (first > 0) --first;
    }
    void lineDown() {
        // The limit is count, not the last full page, so single steps can go further than
        // pageDown() and lastPage() do.
        if (first < count) ++first;
    }
};

void writeAt(int row, int column, const char* cp866) {
    setTextPosition(row, column);
    putText(cp866);
}

// result keeps its 0, which showHelp() then returns.
void closeUnchanged(Viewer& v) { v.closed = true; }
void closeByF10(Viewer& v) {
    v.result = modeLeaveProgram;
    v.closed = true;
}
void lineUp(Viewer& v) { v.lineUp(); }
void lineDown(Viewer& v) { v.lineDown(); }
void pageUp(Viewer& v) { v.first = v.first > v.page ? v.first - v.page : 0; }
// Stops at the last full page; the clamp keeps a short text at 0.
void pageDown(Viewer& v) { v.first = v.count - v.first > 2 * v.page ? v.first + v.page : v.count - v.page; }
void top(Viewer& v) { v.first = 0; }
void lastPage(Viewer& v) { v.first = v.count > v.page ? v.count - v.page : 0; }

using HelpAction = void (*)(Viewer&);
// The fallback for keys outside kHelpKeys, so actOnKey() can call what it finds without a null
// test.
void ignore(Viewer&) {}

constexpr KeyBinding<HelpAction> kHelpKeys[] = {
    {keys::enter, closeUnchanged},
    {keys::esc, closeUnchanged},
    {keys::space, closeUnchanged},
    {keys::f9, closeUnchanged},
    {keys::f10, closeByF10},
    {keys::up, lineUp},
    {keys::left, lineUp},
    {keys::shiftTab, lineUp},
    {keys::down, lineDown},
    {keys::right, lineDown},
    {keys::pageUp, pageUp},
    {keys::pageDown, pageDown},
    {keys::home, top},
    {keys::end, lastPage},
};

void actOnKey(Viewer& v) { lookupKey(kHelpKeys, lastReadKey(), &ignore)(v); }

// Redraws only the cells that changed. It relies on showHelp() having clamped first to 0..count.
void drawBar(Viewer& v) {
    const bool up = v.first > 0;
    const bool down = v.first < v.count;
    if (up != v.upLit || down != v.downLit) v.arrowsChanged = true;
    v.upLit = up;
    v.downLit = down;

    if (!v.dragging) {
        if (v.upLit || v.downLit)
            v.thumb = std::clamp(v.wt + v.span * v.first / v.count, v.wt + 2, v.wb - 2);
        else
            v.thumb = 0;
    }
    if (v.arrowsChanged) {
        writeAt(v.wt + 1, kBarColumn, v.upLit ? kUpArrow : kBorder.c_str());
        writeAt(v.wb - 1, kBarColumn, v.downLit ? kDownArrow : kBorder.c_str());
        v.arrowsChanged = false;
    }
    if (v.thumb != 0 && v.thumb != v.lastThumb) {
        // Puts the border back where the thumb was; the initial -1 fails this test.
        if (v.lastThumb >= v.wt + 2) writeAt(v.lastThumb, kBarColumn, kBorder);
        writeAt(v.thumb, kBarColumn, kThumb);
        v.lastThumb = v.thumb;
    }
}

// A left press: true when it was handled (an arrow, or the menu bar and status line).
bool handlePress(Viewer& v) {
    // A press on the track or thumb is counted here but returns false, so handleHeldButton() can
    // take it in the same pass.
    if (readLeftPresses() == 0) return false;
    if (pressColumn == kBarColumn && pressRow == v.wt + 1 && v.upLit) {
        v.lineUp();
        return true;
    }
    if (pressColumn == kBarColumn && pressRow == v.wb - 1 && v.downLit) {
        v.lineDown();
        return true;
    }
    if (pressRow == kMenuBarRow || pressRow == kStatusRow) {
        v.result = modeMenuClicked;
        v.closed = true;
        return true;
    }
    return false;
}

// The left button held on the bar: arrows repeat, the thumb drags, the track steps towards the mouse.
bool handleHeldButton(Viewer& v) {
    // Releasing the button ends the drag, and the next drawBar() places the thumb from first
    // again.
    if ((readMouse() & 1) == 0) {
        v.dragging = false;
        return false;
    }
    // Leaving the bar's column scrolls nothing but does not end the drag, so coming back with the
    // button still down resumes it.
    if (mouseColumn != kBarColumn) return false;
    const int row = mouseRow;
    if (row == v.wt + 1 && v.upLit) {
        v.lineUp();
        return true;
    }
    if (row == v.wb - 1 && v.downLit) {
        v.lineDown();
        return true;
    }
    // A drag starts on the thumb's own row and then follows the mouse over any row between the
    // arrows. A button held on the track moves the text line by line until the thumb arrives under
    // the mouse, and from then on it drags.
    if ((row > v.wt + 1 && row < v.wb - 1 && v.dragging) || (v.thumb != 0 && row == v.thumb)) {
        v.dragging = true;
        v.thumb = row;
        v.first = (row - v.wt) * v.count / v.span;
        return true;
    }
    if (row > v.wt + 1 && row < v.thumb) {
        v.lineUp();
        return true;
    }
    if (row < v.wb - 1 && row > v.thumb) {
        v.lineDown();
        return true;
    }
    return false;
}

}  // namespace

// bottom and right are exclusive, and swapped corners are put in order. A negative first returns 1
// with nothing drawn.
int drawHelpPage(int topic, int first, int top, int left, int bottom, int right) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (first < 0) return 1;
    // Columns 3 to 78 give a width of 76. CP866 has one byte per character, so cutting by size
    // cuts by cells.
    const std::size_t width = static_cast<std::size_t>(right - left);
    const std::string blanks(width, ' ');
    int line = first;
    for (int row = top; row < bottom; ++row, ++line) {
        // Past the last line the text is empty, so the rest of the window is blanked.
        std::string text = helpLine(topic, line);
        if (text.size() > width) text.resize(width);
        setLineBuffer(std::move(text));
        // Blanks go first, or the tail of a longer line drawn before would remain.
        writeAt(row, left, blanks.c_str());
        writeAt(row, left, lineBuffer.c_str());
    }
    return 0;
}

int showHelp(int topic) {
    // Returns before saveScreen(), so there is nothing to restore.
    if (topic < 0 || topic >= kHelpTopicCount) return 0;
    Viewer v;
    v.wt = kTopicWindows[topic].top;
    v.wb = kTopicWindows[topic].bottom;
    v.count = helpLineCount(topic);
    v.span = v.wb - v.wt;
    // Matches the rows drawn below: borders at 4 and 24 leave text rows 5 to 22, a page of 18.
    v.page = v.wb - v.wt - 2;

    saveScreen(kHelpSlot);
    setWindowTitle(" Помощь "_cp.c_str());
    drawWindow(1, v.wt, 80, v.wb, 15, 1);
    setTextColours(15, 1);

    // Actions only set closed and never leave the loop themselves, so closing leads on to
    // restoreScreen().
    while (!v.closed) {
        // Corrects what an action left out of range: pageDown() on 10 lines with a page of 18
        // gives -8, which becomes 0 here.
        v.first = std::clamp(v.first, 0, v.count);
        if (v.first != v.lastDrawn) {
            drawHelpPage(topic, v.first, v.wt + 1, kTextColumn, v.wb - 1, kTextEnd);
            v.lastDrawn = v.first;
        }
        drawBar(v);
        if (handlePress(v) || handleHeldButton(v)) {
            // These passes skip the keyboard poll, which is where input and ticks come in.
            pc::idlePoll();
            continue;
        }
        if (!keyWaiting()) continue;
        // Must precede actOnKey(), which looks up lastReadKey().
        readKey();
        actOnKey(v);
    }
    restoreScreen(kHelpSlot);
    return v.result;
}

}  // namespace zorvad
