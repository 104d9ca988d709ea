// The Setup mode: port, speed, the protocol options, the price and the monochrome look, edited in a
// working copy and applied on leaving with F9 or a press on the menu area.
#include "base/ModeResult.h"
#include "modes/ModeLoop.h"
#include "modes/Modes.h"
#include "modes/SetupState.h"
#include "pc/Cp866.h"
#include "screen/HelpViewer.h"
#include "screen/Keyboard.h"
#include "screen/Keys.h"
#include "screen/Mouse.h"
#include "screen/Screen.h"
#include "screen/Window.h"

namespace zorvad {
namespace {

// Of these only Apply writes the copy back; Cancel and Leave return at once and the edits are lost
// with the state.
enum class SetupAction { None, Run, Next, Previous, First, Last, Help, Apply, Cancel, Leave };

constexpr KeyBinding<SetupAction> kSetupKeys[] = {
    {keys::enter, SetupAction::Run},     {keys::space, SetupAction::Run},      {keys::tab, SetupAction::Next},
    {keys::down, SetupAction::Next},     {keys::right, SetupAction::Next},     {keys::shiftTab, SetupAction::Previous},
    {keys::up, SetupAction::Previous},   {keys::left, SetupAction::Previous},  {keys::home, SetupAction::First},
    {keys::pageUp, SetupAction::First},  {keys::ctrlLeft, SetupAction::First}, {keys::end, SetupAction::Last},
    {keys::pageDown, SetupAction::Last}, {keys::ctrlRight, SetupAction::Last}, {keys::f1, SetupAction::Help},
    {keys::f9, SetupAction::Apply},      {keys::esc, SetupAction::Cancel},     {keys::f10, SetupAction::Leave},
};

struct Heading {
    int row;
    const char* text;  // CP866
};

constexpr Heading kHeadings[] = {
    {6, kCp866Literal<"Параметры последовательного порта">.c_str()},
    {10, kCp866Literal<"Параметры \"Универсального протокола\" ">.c_str()},
    {16, kCp866Literal<"Параметры экрана">.c_str()},
};

constexpr const char* kTitle = kCp866Literal<" Настройка ">.c_str();
constexpr int kLabelColumn = 3;

void drawFrame() {
    setWindowTitle(kTitle);
    drawWindow(1, 4, 80, 21, 15, 1);
    setTextColours(14, 1);
    for (const Heading& heading : kHeadings) {
        setTextPosition(heading.row, kLabelColumn);
        putText(heading.text);
    }
}

// Selection colours follow the look in force, not the one being edited.
void valueColours(const SetupState& state, int item) {
    const bool monochrome = settings.monochrome == 1;
    if (!setupItemEnabled(state, item))
        setTextColours(7, 1);
    else if (item == state.current)
        monochrome ? setTextColours(0, 7) : setTextColours(15, 0);
    else
        monochrome ? setTextColours(15, 0) : setTextColours(15, 1);
}

// Draws all items from the working copy, then runs an item left pending by a double press. The
// value goes over its label, not the other way round, because the price label is long enough to
// blank the value cells.
void redrawItems(SetupState& state) {
    for (int item = 1; item <= setupItemCount; ++item) {
        const SetupItem& it = setupItem(item);
        setTextColours(setupItemEnabled(state, item) ? 15 : 7, 1);
        setTextPosition(it.row, kLabelColumn);
        putText(it.label);
        valueColours(state, item);
        setTextPosition(it.row, it.valueColumn);
        putText(it.valueText(state.copy));
    }
    // Cleared before the pending item runs: runSetupItem sets redraw again, and clearing it
    // afterwards would leave the old value on screen.
    state.redraw = false;
    state.lastDrawn = state.current;
    if (state.runAfterRedraw) {
        // Dropped before the run, so one double press runs the item once.
        state.runAfterRedraw = false;
        runSetupItem(state, state.current);
    }
}

// A single press on another item only selects it, and a single press on the current one runs it. A
// double press selects and leaves the run to redrawItems, so the item is seen as current before,
// say, the price window opens over it.
void pressOnItem(SetupState& state) {
    // A press between the items gives 0, which setupItemEnabled rejects like a disabled item.
    const int item = setupItemOnRow(pressRow);
    if (!setupItemEnabled(state, item)) return;
    if (pressCount > 1) {
        state.current = item;
        state.runAfterRedraw = true;
        // Also when the item is current already: otherwise nothing would draw it and run it.
        state.redraw = true;
    } else if (item == state.current) {
        runSetupItem(state, item);
    } else {
        state.current = item;
    }
}

int actOnKey(SetupState& state) {
    switch (lookupKey(kSetupKeys, lastReadKey(), SetupAction::None)) {
        case SetupAction::Run: runSetupItem(state, state.current); break;
        case SetupAction::Next: state.current = nextEnabledItem(state, state.current, 1); break;
        case SetupAction::Previous: state.current = nextEnabledItem(state, state.current, -1); break;
        // Items 1 and 7 are enabled whatever the copy holds, so First and Last need no search for
        // an enabled neighbour.
        case SetupAction::First: state.current = 1; break;
        case SetupAction::Last: state.current = setupItemCount; break;
        case SetupAction::Help: return helpFromMode(helpSetup);
        case SetupAction::Apply: return applySetup(state);
        case SetupAction::Cancel: return modeBackToMenu;
        case SetupAction::Leave: return modeLeaveProgram;
        case SetupAction::None: break;
    }
    return modeStays;
}

// The mouse first, then the keyboard, neither waited for.
int pollInput(SetupState& state) {
    if (readLeftPresses() > 0) {
        if (onMenuArea(pressRow)) {
            // Set before the call, because applySetup returns state.result when it succeeds; it
            // can still answer modeLeaveProgram instead.
            state.result = modeMenuClicked;
            return applySetup(state);
        }
        // A press on an item does not end the pass: a waiting key is handled right after it, with
        // the selection the press has just made.
        pressOnItem(state);
    }
    // Tested first so that readKey is called only when there is a key to fetch; actOnKey then
    // takes that key from lastReadKey.
    if (!keyWaiting()) return modeStays;
    readKey();
    return actOnKey(state);
}

}  // namespace

// Edits a copy of the settings until some input yields a result other than modeStays. The initial
// redraw flag makes the first pass draw the items before any input is read.
int setupMode() {
    SetupState state;
    state.copy = settings;
    state.priceText = priceText(settings.price);
    drawFrame();
    for (;;) {
        // A pass that ran a pending item leaves redraw set, so the changed value is drawn on the
        // next pass.
        if (state.current != state.lastDrawn || state.redraw) redrawItems(state);
        const int result = pollInput(state);
        if (result != modeStays) return result;
    }
}

}  // namespace zorvad
