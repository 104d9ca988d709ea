/*
 * Shows the menu, lets the keyboard or mouse choose an item and runs the matching mode through
 * modeDispatch. Each pass of the loop redraws the bar if the selection moved, then looks once at
 * the input, which either keeps the menu up, runs the item or leaves. A mode's result is
 * translated into the same three choices, so a click handed back by one mode can start another
 * without the menu being shown in between. MenuState carries the selection and the remembered
 * controller across these steps.
 */
#include "modes/MainMenu.h"

#include <cstddef>
#include <string>

#include "base/Settings.h"
#include "base/SpeedTable.h"
#include "modes/MenuItems.h"
#include "modes/ModeDispatch.h"
#include "pc/Cp866.h"
#include "screen/HelpViewer.h"
#include "screen/Keyboard.h"
#include "screen/Keys.h"
#include "screen/Mouse.h"
#include "screen/Screen.h"

namespace zorvad {

namespace {

// What a key does in the menu.
enum class KeyAction { None, Previous, Next, First, Last, Run, Help, Leave };

// Keys not listed here give KeyAction::None and leave the selection alone.
constexpr KeyBinding<KeyAction> menuKeys[] = {
    {keys::up, KeyAction::Previous},   {keys::left, KeyAction::Previous},  {keys::shiftTab, KeyAction::Previous},
    {keys::down, KeyAction::Next},     {keys::right, KeyAction::Next},     {keys::home, KeyAction::First},
    {keys::pageUp, KeyAction::First},  {keys::ctrlLeft, KeyAction::First}, {keys::end, KeyAction::Last},
    {keys::pageDown, KeyAction::Last}, {keys::ctrlRight, KeyAction::Last}, {keys::enter, KeyAction::Run},
    {keys::space, KeyAction::Run},     {keys::f1, KeyAction::Help},        {keys::f10, KeyAction::Leave},
    {keys::altX, KeyAction::Leave},    {keys::altF4, KeyAction::Leave},    {charKey('Q'), KeyAction::Leave},
    {charKey('q'), KeyAction::Leave},
};

KeyAction actionOfLastKey() { return lookupKey(menuKeys, lastReadKey(), KeyAction::None); }

constexpr const char* drawOnlyPrompt = kCp866Literal<" Для выхода в меню нажмите F9">.c_str();
constexpr const char* headerTitle = kCp866Literal<"Программа проверки КУ ТРК">.c_str();

struct MenuState {
    int interactive;
    int selected;
    // Since 0 stands for "not drawn", a selection of 0 would match it and the bar would be
    // skipped.
    int lastDrawn = 0;           // 0 forces the bar and the prompt to be drawn
    int commandsController = 0;  // 0 lets the Commands mode choose its default
};

void showStatus(const char* text) {
    setLineBuffer(text);
    showStatusLine(kStatusRow);
}

std::string portAndSpeed() {
    // Any port setting other than 1 reads as COM1. A speed code without an entry in the table
    // leaves just the port name.
    std::string text = settings.port == 1 ? "COM2 " : "COM1 ";
    if (const LineSpeed* speed = lineSpeedOfCode(settings.speedCode)) text += speed->text;
    return text;
}

// Clears the header and rows 3 to 24, but not the menu bar; zeroing lastDrawn makes the next
// selectionStep paint that.
void fullRedraw(MenuState& state) {
    const std::string blanks(80, ' ');
    setTextColours(15, 1);
    setTextPosition(kHeaderRow, 1);
    putText(blanks);
    setTextPosition(kHeaderRow, 25);
    putText(headerTitle);
    setTextColours(7, 1);
    setTextPosition(1, 70);
    putText(portAndSpeed());
    setTextColours(7, 0);
    for (int row = 3; row <= 24; ++row) {
        setTextPosition(row, 1);
        putText(blanks);
    }
    showStatus("");
    state.lastDrawn = 0;
}

void selectionStep(MenuState& state) {
    // Keeps the polling loop from rewriting the bar and the prompt on passes where the selection
    // did not move.
    if (state.selected == state.lastDrawn) return;
    // In draw-only use the status line already holds the F9 prompt, which must not be replaced by
    // an item's prompt.
    if (state.interactive) {
        const bool known = state.selected >= 1 && state.selected <= menuItemCount;
        showStatus(known ? menuItems[static_cast<std::size_t>(state.selected - 1)].prompt : "");
    }
    setTextPosition(kMenuBarRow, 1);
    for (int item = 1; item <= menuItemCount; ++item) {
        // Without interaction no item is highlighted, so the bar looks inactive while a mode is
        // running.
        if (state.interactive && item == state.selected)
            setTextColours(0, 7);
        else
            setTextColours(7, 0);
        putText(menuItems[static_cast<std::size_t>(item - 1)].text);
    }
    state.lastDrawn = state.selected;
}

// What the menu does after a mode has returned, or after a click.
enum class Next { ShowMenu, RunSelected, Leave };

// Uses the press that the mode left in pressRow, pressColumn and pressCount. A single press on an
// item only selects it, a double press also runs it, and a press to the right of the last item
// just shows the menu.
Next menuClickRule(MenuState& state) {
    if (pressRow == kStatusRow) return Next::ShowMenu;
    if (pressRow != kMenuBarRow) return Next::RunSelected;
    const int item = menuItemAt(pressColumn);
    if (item == 0) return Next::ShowMenu;
    state.selected = item;
    return pressCount > 1 ? Next::RunSelected : Next::ShowMenu;
}

Next handleResult(MenuState& state, int result) {
    if (result == modeLeaveProgram) return Next::Leave;
    if (result == modeMenuClicked) return menuClickRule(state);
    return Next::ShowMenu;
}

// Poll or Run mode, switching to the Commands mode for a controller and back.
int runPollOrRun(int runFlag) {
    int controller = 0;
    // For example, modeCommandsBase + 5 from the poll opens the Commands mode on controller 5; if
    // that returns modeCommandsBase + 7, polling resumes at controller 7. Any other result from
    // either mode ends the loop and goes to handleResult.
    for (;;) {
        const int result = modeDispatch.pollRun(controller, runFlag);
        if (!isCommandsResult(result)) return result;
        const int back = modeDispatch.commands(result - modeCommandsBase);
        if (!isCommandsResult(back)) return back;
        controller = back - modeCommandsBase;
    }
}

Next runSelected(MenuState& state) {
    state.lastDrawn = 0;
    // Not a real recursion: with interactive 0 the call draws the prompt and the plain bar and
    // returns at once.
    mainMenu(0, state.selected);
    int result = modeBackToMenu;
    switch (state.selected) {
        case menuItemPoll:
        case menuItemRun: result = runPollOrRun(state.selected == menuItemRun ? 1 : 0); break;
        case menuItemCommands:
            result = modeDispatch.commands(state.commandsController);
            if (isCommandsResult(result)) {
                // The controller is remembered, so the next run of the Commands item starts with
                // it.
                state.commandsController = result - modeCommandsBase;
                return Next::ShowMenu;
            }
            // A click on the menu keeps the remembered controller; an ordinary return forgets it,
            // and the mode chooses its default again.
            if (result != modeMenuClicked && result != modeLeaveProgram) state.commandsController = 0;
            break;
        case menuItemSetup: result = modeDispatch.setup(); break;
        case menuItemHelp: result = modeDispatch.help(helpGeneral); break;
        case menuItemExit: return Next::Leave;
        default: break;
    }
    return handleResult(state, result);
}

// Looks once at the mouse and once at the keyboard; says whether to run the selected item
// or leave.
Next pollInput(MenuState& state) {
    if (readLeftPresses() >= 1 && pressRow == kMenuBarRow) {
        const int item = menuItemAt(pressColumn);
        if (item != 0) {
            // One press is enough on the item already selected; another item is only selected
            // unless the press count is above 1.
            if (item == state.selected) return Next::RunSelected;
            state.selected = item;
            if (pressCount > 1) return Next::RunSelected;
        }
    }
    // Reached after a mouse selection too, so a key that is waiting acts on the newly selected
    // item in the same pass.
    if (!keyWaiting()) return Next::ShowMenu;
    readKey();
    switch (actionOfLastKey()) {
        // Moving past either end wraps round: from item 1 to item 6, and from 6 back to 1.
        case KeyAction::Previous: state.selected = state.selected <= 1 ? menuItemCount : state.selected - 1; break;
        case KeyAction::Next: state.selected = state.selected >= menuItemCount ? 1 : state.selected + 1; break;
        case KeyAction::First: state.selected = 1; break;
        case KeyAction::Last: state.selected = menuItemCount; break;
        case KeyAction::Run: return Next::RunSelected;
        // The selection really moves to Help, so that item is highlighted when the menu returns.
        case KeyAction::Help: state.selected = menuItemHelp; return Next::RunSelected;
        case KeyAction::Leave: return Next::Leave;
        case KeyAction::None: break;
    }
    return Next::ShowMenu;
}

}  // namespace

int mainMenu(int interactive, int firstItem) {
    MenuState state{interactive, firstItem};
    if (!interactive) {
        showStatus(drawOnlyPrompt);
        selectionStep(state);
        return 0;
    }
    fullRedraw(state);
    for (;;) {
        selectionStep(state);
        // ShowMenu here also covers a pass in which nothing was pressed.
        Next next = pollInput(state);
        if (next == Next::Leave) return 0;
        if (next != Next::RunSelected) continue;
        // A mode may hand back a click that runs an item again at once.
        do next = runSelected(state);
        while (next == Next::RunSelected);
        if (next == Next::Leave) return 0;
        // The modes draw over the area below the bar, so the whole menu screen is rebuilt.
        fullRedraw(state);
    }
}

}  // namespace zorvad
