// The Poll and Run modes: all 16 addresses watched live, and in the Run mode driven through dispensing
// cycles; one controller polled a pass, then one look at the mouse and one at the keyboard.
#include <array>
#include <cstddef>

#include "base/LineAddresses.h"
#include "base/ModeResult.h"
#include "modes/AddressDigits.h"
#include "modes/ControllerTable.h"
#include "modes/ControllerView.h"
#include "modes/ModeLoop.h"
#include "modes/Modes.h"
#include "modes/PollStep.h"
#include "modes/RunActions.h"
#include "pc/Cp866.h"
#include "screen/HelpViewer.h"
#include "screen/Keyboard.h"
#include "screen/Keys.h"
#include "screen/Mouse.h"
#include "screen/Screen.h"

namespace zorvad {

namespace {

// The rows must agree with drawControllerRow, which puts address n on row 4 + n; the columns are
// the 48 it blanks.
constexpr int kFirstListRow = 5, kLastListRow = 20, kFirstListColumn = 3, kLastListColumn = 50;

constexpr auto kF9Message = "Подождите или нажмите F9 несколько раз для быстрого выхода в меню"_cp;
constexpr auto kClickMessage = "Подождите или нажмите кнопку несколько раз для быстрого выхода в меню"_cp;

enum class KeyAction {
    None,
    Commands,
    Exit,
    Digit,
    Previous,
    Next,
    First,
    Last,
    Toggle,
    Exclude,
    IncludeAll,
    ExcludeAll,
    Help,
    Menu,
    Leave,
};

constexpr KeyBinding<KeyAction> pollRunKeys[] = {
    {keys::enter, KeyAction::Commands},    {keys::esc, KeyAction::Exit},      {keys::space, KeyAction::Exit},
    {charKey('0'), KeyAction::Digit},      {charKey('1'), KeyAction::Digit},  {charKey('2'), KeyAction::Digit},
    {charKey('3'), KeyAction::Digit},      {charKey('4'), KeyAction::Digit},  {charKey('5'), KeyAction::Digit},
    {charKey('6'), KeyAction::Digit},      {charKey('7'), KeyAction::Digit},  {charKey('8'), KeyAction::Digit},
    {charKey('9'), KeyAction::Digit},      {keys::up, KeyAction::Previous},   {keys::left, KeyAction::Previous},
    {keys::shiftTab, KeyAction::Previous}, {keys::down, KeyAction::Next},     {keys::right, KeyAction::Next},
    {keys::home, KeyAction::First},        {keys::pageUp, KeyAction::First},  {keys::ctrlLeft, KeyAction::First},
    {keys::end, KeyAction::Last},          {keys::pageDown, KeyAction::Last}, {keys::ctrlRight, KeyAction::Last},
    {keys::insert, KeyAction::Toggle},     {keys::del, KeyAction::Exclude},   {keys::f7, KeyAction::IncludeAll},
    {keys::f8, KeyAction::ExcludeAll},     {keys::f1, KeyAction::Help},       {keys::f9, KeyAction::Menu},
    {keys::f10, KeyAction::Leave},
};

// `selected` is the highlighted controller and `current` the one being polled; they move
// independently. lastSelected is the row still drawn as selected, so a difference from `selected`
// calls for a redraw.
struct PollRunState {
    int runFlag = 0;
    int selected = 1;
    int lastSelected = 1;
    int current = 1;
    // Starts at 1 so that the first controller polled, which is also the selected one, gets its
    // detail window drawn.
    int redrawSelected = 1;
    std::array<int, kAddressSlots> forceExtended{};  // index 1..16
    ExitSequence exit;
    AddressDigits digits;
    // What a completed exit returns. A press on the menu area changes it to modeMenuClicked, and
    // it stays so even if a key finishes the exit.
    int result = modeBackToMenu;
};

// Where the loop goes on after the input step, or the mode's result.
struct Next {
    // Poll goes on to the next status poll; Display goes back to the drawing step without one, so
    // a moved selection shows without waiting for a controller to answer.
    enum class Where { Poll, Display, Leave } where;
    int result = modeBackToMenu;
};
constexpr Next goPoll{Next::Where::Poll};
constexpr Next goDisplay{Next::Where::Display};
constexpr Next leaveWith(int result) { return {Next::Where::Leave, result}; }

ControllerSlot& slotOf(int address) { return controllerTable[static_cast<std::size_t>(address)]; }
// The addresses form a ring: 16 is followed by 1, and preceding() takes 1 back to 16.
int following(int n) { return n >= kControllers ? 1 : n + 1; }
int preceding(int n) { return n <= 1 ? kControllers : n - 1; }

void showMessage(const char* text) {
    setLineBuffer(text);
    showStatusLine(kStatusRow);
}

void selectionRedraw(PollRunState& s) {
    ControllerSlot& selected = slotOf(s.selected);
    // The mark has to be cleared, or the loop would find a reason to redraw on each pass and never
    // reach rowStep, leaving `current` stuck.
    if (selected.refresh == kRefreshPolled) selected.refresh = kRefreshNone;
    // The old row goes first. When both numbers are the same, the second call then paints the row
    // in the selected colours.
    drawControllerRow(s.lastSelected, false, true);
    drawControllerRow(s.selected, true, true);
    drawControllerDetail(s.selected);
    s.lastSelected = s.selected;
    s.redrawSelected = 0;
    delayTicks(0, 1);
}

// The row of `current`, then the sequence's or the mode's step for it; modeStays to go on.
int rowStep(PollRunState& s) {
    drawControllerRow(s.current, s.current == s.selected, false);
    RunStep step;
    // The exit sequence comes before dispensing, so once leaving is requested no further
    // runDispensing step is made.
    if (exitRequested(s.exit)) {
        bool done = false;
        step = exitSequenceStep(s.exit, s.current, done);
        if (done) return s.result;
    } else if (s.runFlag) {
        step = runDispensing(s.current, s.forceExtended[static_cast<std::size_t>(s.current)]);
    }
    // In the Poll mode with no exit requested, `step` is still as constructed, so the default of
    // `advance` in RunStep decides whether polling moves on.
    if (step.advance) s.current = following(s.current);
    return modeStays;
}

// Esc, Space, F9 and menu-area presses of the Run mode; `message` goes on row 3 at the first one.
Next askToLeave(PollRunState& s, const char* message) {
    // Tested before requestExit gets the new request, so the message depends on the stage reached
    // by earlier ones.
    if (message != nullptr && s.exit.exitStage == 0) showMessage(message);
    if (requestExit(s.exit)) return leaveWith(s.result);
    // The loop goes on, because the exit sequence is carried out step by step in rowStep as the
    // controllers are polled.
    return goPoll;
}

void markForRefresh(PollRunState& s) {
    // Takes effect when `current` reaches the selected controller, or sooner if the selection
    // moves.
    s.redrawSelected = 1;
    slotOf(s.selected).refresh = kRefreshExtendedNext;
}

// F7 (1) and F8 (0): every controller that changes gets an extended poll.
void includeAll(PollRunState& s, int included) {
    for (int a = 1; a <= kControllers; ++a) {
        ControllerSlot& slot = slotOf(a);
        // Compares numbers, so `included` has to stay exactly 0 or 1. If F7 is pressed while only
        // controller 3 is excluded, only slot 3 is changed and marked.
        if (slot.included == included) continue;
        slot.included = included;
        slot.refresh = kRefreshExtendedNext;
    }
    s.redrawSelected = 1;
}

Next keyStep(PollRunState& s) {
    if (!keyWaiting()) return goPoll;
    readKey();
    // Called for each key read, not just digits, and before select() gets a digit.
    s.digits.keyCame();
    switch (lookupKey(pollRunKeys, lastReadKey(), KeyAction::None)) {
        // Leaves at once, in the Run mode too, without going through the exit sequence; F10 below
        // does the same.
        case KeyAction::Commands: return leaveWith(modeCommandsFor(s.selected));
        case KeyAction::Exit: return askToLeave(s, nullptr);
        // The subtraction turns the character into 0 to 9. The present selection goes along
        // because an address can have two digits.
        case KeyAction::Digit: s.selected = s.digits.select(lastKey - '0', s.selected); return goDisplay;
        case KeyAction::Previous: s.selected = preceding(s.selected); return goDisplay;
        case KeyAction::Next: s.selected = following(s.selected); return goDisplay;
        case KeyAction::First: s.selected = 1; return goDisplay;
        case KeyAction::Last: s.selected = kControllers; return goDisplay;
        case KeyAction::Toggle: {
            ControllerSlot& slot = slotOf(s.selected);
            slot.included = slot.included ? 0 : 1;
            // Only inclusion asks for the forced extended poll; exclusion just marks the slot and
            // redraws it.
            if (slot.included) s.forceExtended[static_cast<std::size_t>(s.selected)] = extendedPending;
            markForRefresh(s);
            return goDisplay;
        }
        case KeyAction::Exclude:
            slotOf(s.selected).included = 0;
            markForRefresh(s);
            return goDisplay;
        case KeyAction::IncludeAll: includeAll(s, 1); return goDisplay;
        case KeyAction::ExcludeAll: includeAll(s, 0); return goDisplay;
        case KeyAction::Help: {
            const int result = helpFromMode(s.runFlag ? helpRun : helpPoll);
            // When the viewer returns to the mode, the loop continues with a poll; any other
            // result ends the mode.
            return result == modeStays ? goPoll : leaveWith(result);
        }
        case KeyAction::Menu:
            if (!s.runFlag) return leaveWith(s.result);
            return askToLeave(s, kF9Message.c_str());
        case KeyAction::Leave: return leaveWith(modeLeaveProgram);
        case KeyAction::None: break;
    }
    return goPoll;
}

Next inputStep(PollRunState& s) {
    if (readLeftPresses() > 0) {
        if (pressRow >= kFirstListRow && pressRow <= kLastListRow && pressColumn >= kFirstListColumn &&
            pressColumn <= kLastListColumn) {
            // Row 5 gives controller 1 and row 20 gives 16, so the bounds above also keep n a
            // valid address.
            const int n = pressRow - (kFirstListRow - 1);
            if (pressCount > 1) return leaveWith(modeCommandsFor(n));
            s.selected = n;
            return goDisplay;
        }
        if (onMenuArea(pressRow)) {
            // Set before the mode is asked to leave, so that the menu later handles the press even
            // if the exit takes several more polls.
            s.result = modeMenuClicked;
            if (!s.runFlag) return leaveWith(modeMenuClicked);
            return askToLeave(s, kClickMessage.c_str());
        }
    }
    // Reached when there was no press or it hit neither area. A press that was handled returns
    // earlier, and a waiting key is left for the next pass.
    return keyStep(s);
}

}  // namespace

int pollRunMode(int controller, int runFlag) {
    PollRunState s;
    s.runFlag = runFlag ? 1 : 0;
    // A valid address means a return to the mode; anything else, such as the 0 passed from the
    // menu, starts at controller 1 with an extended poll pending for each address.
    if (controller >= 1 && controller <= kControllers) {
        // Back from the Commands mode: the table already holds what the extended polls found. The
        // Run mode still probes every controller whose dose step it has not found, as from the menu.
        s.selected = s.lastSelected = s.current = controller;
        if (s.runFlag)
            for (int a = 1; a <= kControllers; ++a)
                if (slotOf(a).doseStep == 0) s.forceExtended[static_cast<std::size_t>(a)] = extendedPending;
    } else {
        s.forceExtended.fill(extendedPending);
    }
    // Draws only the frame; the rows fill in one at a time as their controllers are polled.
    drawControllerList(s.runFlag);

    for (;;) {
        pollStep(s.current, s.forceExtended[static_cast<std::size_t>(s.current)]);
        for (;;) {
            // Three reasons to redraw: the selection moved, a requested redraw has met its
            // controller, or the selected one has just been polled extended.
            const bool redraw = s.selected != s.lastSelected || (s.redrawSelected && s.current == s.selected) ||
                                slotOf(s.selected).refresh == kRefreshPolled;
            if (redraw) {
                selectionRedraw(s);
            } else {
                // Skipped on a redraw pass, so `current` does not advance there. If the redraw
                // directly follows a poll and no input asks for another display, the same
                // controller is polled again before its step is taken.
                const int result = rowStep(s);
                if (result != modeStays) return result;
            }
            const Next next = inputStep(s);
            if (next.where == Next::Where::Leave) return next.result;
            // Leaves only the inner loop, and the outer one then polls whichever controller
            // `current` now names.
            if (next.where == Next::Where::Poll) break;
        }
    }
}

}  // namespace zorvad
