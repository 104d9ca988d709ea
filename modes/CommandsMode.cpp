// The Commands mode: the controllers and their states on the left, kept current by the status poll,
// the commands on the right; one command at a time goes to the chosen controller.
#include <array>
#include <cstddef>
#include <string>

#include "base/LineAddresses.h"
#include "base/ModeResult.h"
#include "base/Settings.h"
#include "link/ExchangeLog.h"
#include "modes/AddressDigits.h"
#include "modes/CommandItems.h"
#include "modes/ControllerTable.h"
#include "modes/ExecuteCommand.h"
#include "modes/ModeLoop.h"
#include "modes/Modes.h"
#include "modes/StatusPoll.h"
#include "pc/Cp866.h"
#include "screen/HelpViewer.h"
#include "screen/Keyboard.h"
#include "screen/Keys.h"
#include "screen/Mouse.h"
#include "screen/Screen.h"
#include "screen/Window.h"

namespace zorvad {

namespace {

constexpr const char* controllersTitle = kCp866Literal<" Состояние КУ ТРК ">.c_str();
constexpr const char* commandsTitle = kCp866Literal<" Выбор команды ">.c_str();
constexpr const char* selectionMark = "√"_cp.c_str();

// Where the focus is; the passing states last one pass and force the repaints.
enum class Focus { OnControllers, OnCommands, PassingToControllers, PassingToCommands };

// Help, Log, Menu and Leave act the same wherever the focus is and are handled in keyStep. The
// others go to controllerKey or commandKey, where one action can mean different things.
enum class KeyAction {
    None,
    Tab,
    Back,
    Forward,
    Enter,
    Escape,
    Up,
    Down,
    First,
    Last,
    Include,
    Exclude,
    IncludeAll,
    ExcludeAll,
    Help,
    Log,
    Menu,
    Leave,
};

// Looked up after the digits and commandLetterKeys, so a key listed there as well would never
// reach this table.
constexpr KeyBinding<KeyAction> commandsKeys[] = {
    {keys::tab, KeyAction::Tab},        {keys::shiftTab, KeyAction::Back}, {keys::left, KeyAction::Back},
    {keys::right, KeyAction::Forward},  {keys::enter, KeyAction::Enter},   {keys::esc, KeyAction::Escape},
    {keys::space, KeyAction::Escape},   {keys::up, KeyAction::Up},         {keys::down, KeyAction::Down},
    {keys::home, KeyAction::First},     {keys::pageUp, KeyAction::First},  {keys::ctrlLeft, KeyAction::First},
    {keys::end, KeyAction::Last},       {keys::pageDown, KeyAction::Last}, {keys::ctrlRight, KeyAction::Last},
    {keys::insert, KeyAction::Include}, {keys::del, KeyAction::Exclude},   {keys::f7, KeyAction::IncludeAll},
    {keys::f8, KeyAction::ExcludeAll},  {keys::f1, KeyAction::Help},       {keys::f2, KeyAction::Log},
    {keys::f9, KeyAction::Menu},        {keys::f10, KeyAction::Leave},
};

// Keys after which the next pass skips its poll, so that the screen answers at once.
constexpr KeyAction quickKeys[] = {KeyAction::Up,         KeyAction::Down,       KeyAction::First,
                                   KeyAction::Last,       KeyAction::Include,    KeyAction::Exclude,
                                   KeyAction::IncludeAll, KeyAction::ExcludeAll, KeyAction::Log};

bool isQuick(KeyAction action) {
    for (KeyAction quick : quickKeys)
        if (quick == action) return true;
    return false;
}

// State of one visit to the mode. Each selected/highlighted pair holds the wanted item and the one
// last painted; a difference between them is what triggers a repaint, so key and mouse code
// changes only the selected one. In fullPollMark 1 means an extended poll is due, 2 that it was
// done and 0 that none is asked for.
struct CommandsState {
    int selectedController = 1;
    int highlightedController = 1;
    int pollCursor = 1;
    Focus focus = Focus::PassingToControllers;
    int selectedCommand = 1;
    int highlightedCommand = 1;
    int commandCount = commandItemCount;
    std::array<int, kAddressSlots> fullPollMark{};  // index 1..16
    int rowChanged = 1;
    AddressDigits digits;
    bool skipPoll = false;
    int result = modeStays;
};

// Controllers count from 1, as the table index does, so slot 0 is not used here.
ControllerSlot& slot(int controller) { return controllerTable[static_cast<std::size_t>(controller)]; }
// A passing focus counts as already arrived. selectedRowStep runs before commandListStep settles
// the focus, and so it can paint the final colours at once.
bool commandsHaveFocus(Focus focus) { return focus == Focus::OnCommands || focus == Focus::PassingToCommands; }

void writeAt(int row, int column, const char* text) {
    setTextPosition(row, column);
    putText(text);
}

struct RowColours {
    int text;
    int background;
    bool mark;  // "√" at column 2
};

RowColours plainRow() { return {15, 1, false}; }

// The selected row stays visible while the commands have the focus: by background 2 in colour, by
// the mark in monochrome, where the row keeps the plain colours.
RowColours selectedRow(Focus focus) {
    if (commandsHaveFocus(focus)) return settings.monochrome ? RowColours{15, 1, true} : RowColours{15, 2, false};
    return settings.monochrome ? RowColours{0, 7, false} : RowColours{15, 0, false};
}

// The number and the three texts of a controller's row.
void drawRowTexts(int controller) {
    // Controller 1 is on row 5 and controller 16 on row 20; mouseStep turns rows back into
    // controllers with the same offset of 4.
    const int row = 4 + controller;
    const ControllerSlot& s = slot(controller);
    // Right-aligns the number: 9 goes to column 4, 10 starts at column 3.
    writeAt(row, controller >= 10 ? 3 : 4, std::to_string(controller).c_str());
    writeAt(row, 6, std::string(s.doseText, sizeof s.doseText - 1).c_str());
    writeAt(row, 14, std::string(s.priceText, sizeof s.priceText - 1).c_str());
    writeAt(row, 24, std::string(s.stateText, sizeof s.stateText - 1).c_str());
}

// Blanks columns 3 to 50 before writing, so the gaps between the texts take the new background
// too. drawRowTexts alone would leave them in the old colours.
void drawFullRow(int controller, RowColours colours) {
    setTextColours(colours.text, colours.background);
    writeAt(4 + controller, 2, colours.mark ? selectionMark : " ");
    writeAt(4 + controller, 3, std::string(48, ' ').c_str());
    drawRowTexts(controller);
}

// Polls the controller under the cursor, one per pass. The state digit is reset first, so a digit
// left by an earlier poll cannot pass for a new one. The extended poll runs when the mark or the
// slot's refresh asks for it; both requests are then used up, and kRefreshPolled tells
// selectedRowStep that there is something new to paint.
void pollStep(CommandsState& s) {
    const int c = s.pollCursor;
    ControllerSlot& controller = slot(c);
    controller.stateDigit = '0';
    if (s.fullPollMark[static_cast<std::size_t>(c)] == 1 || controller.refresh == kRefreshExtendedNext) {
        pollController(c, 1);
        s.fullPollMark[static_cast<std::size_t>(c)] = 2;
        controller.refresh = kRefreshPolled;
    } else {
        pollController(c, 0);
    }
}

// Repaints when the selection moved, the focus is passing, an extended poll of the selected
// controller has finished, or a changed row is the one under the poll cursor. Has to run before
// commandListStep, which ends the passing states tested here.
void selectedRowStep(CommandsState& s) {
    ControllerSlot& selected = slot(s.selectedController);
    const bool repaint = s.selectedController != s.highlightedController ||
                         (s.rowChanged == 1 && s.pollCursor == s.selectedController) ||
                         selected.refresh == kRefreshPolled || s.focus == Focus::PassingToControllers ||
                         s.focus == Focus::PassingToCommands;
    if (!repaint) return;
    if (selected.refresh == kRefreshPolled) selected.refresh = kRefreshNone;
    // The old row goes first: when both are the same controller, the selected colours must be the
    // ones that remain.
    drawFullRow(s.highlightedController, plainRow());
    drawFullRow(s.selectedController, selectedRow(s.focus));
    s.highlightedController = s.selectedController;
    s.rowChanged = 0;
    delayTicks(0, 1);
}

// Items count from 1 while commandItems counts from 0. Item 1 is on row 6, item 11 on row 16.
void drawCommandItem(int item, bool selected, Focus focus) {
    const CommandItem& it = commandItems[static_cast<std::size_t>(item - 1)];
    const bool mono = settings.monochrome != 0;
    int text = 15, background = 2, hot = mono ? 7 : 14;
    const char* mark = " ";
    if (selected && focus == Focus::OnCommands) {
        text = mono ? 0 : 15;
        background = mono ? 7 : 0;
        hot = mono ? 15 : 14;
    } else if (selected && mono) {
        mark = selectionMark;  // colour alone cannot show it here
    }
    const int row = 5 + item;
    setTextColours(text, background);
    writeAt(row, 54, mark);
    writeAt(row, 55, it.text);
    setTextColours(hot, background);
    const char letter[2] = {it.hotLetter, '\0'};
    // Written last, over the letter already there. Item 7 has hot position 12, so its letter goes
    // to column 67.
    writeAt(row, 55 + it.hotPosition, letter);
}

// Paints the whole list when the selection or the focus changed, and is the one place where a
// passing focus becomes a settled one. Without this step the panes would be repainted on every
// pass.
void commandListStep(CommandsState& s) {
    if (s.selectedCommand == s.highlightedCommand && s.focus != Focus::PassingToControllers &&
        s.focus != Focus::PassingToCommands)
        return;
    if (s.focus == Focus::PassingToControllers) s.focus = Focus::OnControllers;
    if (s.focus == Focus::PassingToCommands) s.focus = Focus::OnCommands;
    s.commandCount = settings.extraCommandsEnabled != 0 ? commandItemCount : basicCommandCount;
    // Comes before the drawing, so that a selection of 9 with only 8 commands listed goes back to
    // 1 and some item is highlighted.
    if (s.selectedCommand > s.commandCount) s.selectedCommand = 1;
    for (int item = 1; item <= s.commandCount; ++item) drawCommandItem(item, item == s.selectedCommand, s.focus);
    s.highlightedCommand = s.selectedCommand;
    delayTicks(0, 1);
}

// Writes the texts of the row under the cursor without clearing it. The selected row needs its own
// colours here, or each poll of it would wipe out part of the highlight.
void polledRowStep(CommandsState& s, bool advance) {
    if (s.pollCursor == s.selectedController) {
        const RowColours colours = selectedRow(s.focus);
        setTextColours(colours.text, colours.background);
        if (colours.mark) writeAt(4 + s.pollCursor, 2, selectionMark);
    } else {
        setTextColours(15, 1);
    }
    drawRowTexts(s.pollCursor);
    // Goes round from 16 to 1: 16 % 16 + 1 is 1, while 15 % 16 + 1 is 16.
    if (advance) s.pollCursor = s.pollCursor % kControllers + 1;
}

void executeItem(const CommandsState& s, int item) {
    executeCommand(s.selectedController, commandItems[static_cast<std::size_t>(item - 1)].command);
}

// True when a press was handled and the pass ends.
bool mouseStep(CommandsState& s) {
    if (readLeftPresses() == 0) return false;
    // A press in this pane only selects: row 5 is controller 1, row 20 controller 16. The focus is
    // set to passing, not settled, so that both panes get repainted.
    if (pressRow >= 5 && pressRow <= 20 && pressColumn >= 3 && pressColumn <= 50) {
        s.selectedController = pressRow - 4;
        if (s.focus == Focus::OnCommands) s.focus = Focus::PassingToControllers;
        return true;
    }
    // The lower edge follows the list as last drawn: with 8 commands rows 6 to 13 respond, with 11
    // rows 6 to 16.
    if (pressRow >= 6 && pressRow <= 5 + s.commandCount && pressColumn >= 54 && pressColumn <= 78) {
        if (s.focus == Focus::OnControllers) s.focus = Focus::PassingToCommands;
        const int item = pressRow - 5;
        // Worked out before the selection changes; afterwards the item would always equal
        // selectedCommand and a first single press would send the command.
        const bool execute = item == s.selectedCommand || pressCount > 1;
        s.selectedCommand = item;
        if (execute) executeItem(s, item);
        return true;
    }
    if (onMenuArea(pressRow)) {
        s.result = modeMenuClicked;
        return true;
    }
    return false;
}

// Keys while the controllers have the focus. Back falls to the default and does nothing, as this
// is already the left pane.
void controllerKey(CommandsState& s, KeyAction action) {
    ControllerSlot& selected = slot(s.selectedController);
    switch (action) {
        case KeyAction::Tab:
        case KeyAction::Forward:
        case KeyAction::Enter: s.focus = Focus::PassingToCommands; break;
        // Ends the mode with the selected controller carried in the result.
        case KeyAction::Escape: s.result = modeCommandsFor(s.selectedController); break;
        case KeyAction::Up:
            s.selectedController = s.selectedController <= 1 ? kControllers : s.selectedController - 1;
            break;
        case KeyAction::Down:
            s.selectedController = s.selectedController >= kControllers ? 1 : s.selectedController + 1;
            break;
        case KeyAction::First: s.selectedController = 1; break;
        case KeyAction::Last: s.selectedController = kControllers; break;
        case KeyAction::Include:
            // Works as a switch: on a controller already included it excludes it, unlike Exclude,
            // which gives the same result however often it is pressed.
            if (selected.included == 0) {
                selected.included = 1;
                s.fullPollMark[static_cast<std::size_t>(s.selectedController)] = 1;
            } else {
                selected.included = 0;
            }
            // The request is served when the poll cursor reaches this controller, not at once.
            selected.refresh = kRefreshExtendedNext;
            s.rowChanged = 1;
            break;
        case KeyAction::Exclude:
            selected.included = 0;
            selected.refresh = kRefreshExtendedNext;
            s.rowChanged = 1;
            break;
        case KeyAction::IncludeAll:
        case KeyAction::ExcludeAll: {
            const bool include = action == KeyAction::IncludeAll;
            for (int c = 1; c <= kControllers; ++c) {
                ControllerSlot& other = slot(c);
                // Skips the slots that already have the wanted value, so that only controllers
                // whose inclusion changes get an extended poll. With IncludeAll, a slot holding 0
                // gives true != true and is processed; one holding 1 is skipped.
                if ((other.included == 0) != include) continue;
                other.included = include ? 1 : 0;
                other.refresh = kRefreshExtendedNext;
            }
            s.rowChanged = 1;
            break;
        }
        default: break;
    }
}

// Keys while the commands have the focus. Escape goes back to the controllers here and does not
// end the mode; Forward does nothing.
void commandKey(CommandsState& s, KeyAction action) {
    switch (action) {
        case KeyAction::Tab:
        case KeyAction::Back:
        case KeyAction::Escape: s.focus = Focus::PassingToControllers; break;
        case KeyAction::Enter: executeItem(s, s.selectedCommand); break;
        case KeyAction::Up: s.selectedCommand = s.selectedCommand <= 1 ? s.commandCount : s.selectedCommand - 1; break;
        case KeyAction::Down:
            s.selectedCommand = s.selectedCommand >= s.commandCount ? 1 : s.selectedCommand + 1;
            break;
        case KeyAction::First: s.selectedCommand = 1; break;
        case KeyAction::Last: s.selectedCommand = s.commandCount; break;
        default: break;
    }
}

void keyStep(CommandsState& s) {
    if (!keyWaiting()) return;
    // Has to run for every key, digits or not, since this is what breaks a pair. "1" then "2"
    // selects 12, but "1", Down, "0" selects 1, moves to 2 and stays there.
    s.digits.keyCame();
    readKey();
    const Key key = lastReadKey();
    // Digits choose a controller wherever the focus is and leave the focus where it was.
    if (key.code >= '0' && key.code <= '9') {
        s.selectedController = s.digits.select(key.code - '0', s.selectedController);
        return;
    }
    const char command = lookupKey(commandLetterKeys, key, '\0');
    // Command letters go to the selected controller even while the controllers have the focus; the
    // selected command in the list does not change.
    if (command != '\0') {
        executeCommand(s.selectedController, command);
        return;
    }
    const KeyAction action = lookupKey(commandsKeys, key, KeyAction::None);
    s.skipPoll = isQuick(action);
    switch (action) {
        case KeyAction::Help: {
            // A value other than modeStays ends the mode, so it is passed on as this mode's
            // result.
            const int help = helpFromMode(helpCommands);
            if (help != modeStays) s.result = help;
            return;
        }
        case KeyAction::Log:
            if (!exchangeLog) openExchangeLog();  // a file that cannot be opened leaves the log off
            return;
        case KeyAction::Menu: s.result = modeBackToMenu; return;
        case KeyAction::Leave: s.result = modeLeaveProgram; return;
        default: break;
    }
    // The focus is settled by now: commandListStep has run in this pass, and a mouse press that
    // changes the focus ends the pass before the keys are read.
    if (s.focus == Focus::OnControllers)
        controllerKey(s, action);
    else
        commandKey(s, action);
}

// With a controller from 1 to 16 the visit starts on it, with the focus going to the commands and
// the first poll going to it. Any other value starts at controller 1 with an extended poll due for
// all. Both ways begin with a passing focus, which makes the first pass paint the selected row and
// the command list.
CommandsState enter(int controller) {
    CommandsState s;
    setWindowTitle(controllersTitle);
    drawWindow(1, 4, 52, 21, 15, 1);
    setWindowTitle(commandsTitle);
    drawWindow(53, 4, 80, 21, 15, 2);
    if (controller >= 1 && controller <= kControllers) {
        s.selectedController = s.highlightedController = s.pollCursor = controller;
        s.focus = Focus::PassingToCommands;
        // The table already holds what the extended polls found; refresh asks for more.
        s.fullPollMark.fill(0);
    } else {
        s.focus = Focus::PassingToControllers;
        s.fullPollMark.fill(1);
    }
    return s;
}

}  // namespace

// Each pass polls at most one controller, repaints what changed and handles at most one press or
// one key, until a step sets a result other than modeStays.
int commandsMode(int controller) {
    CommandsState s = enter(controller);
    while (s.result == modeStays) {
        // A key already waiting is answered before the next poll, and that controller keeps its turn.
        const bool keyFirst = !s.skipPoll && keyWaiting();
        if (!s.skipPoll && !keyFirst) pollStep(s);
        s.skipPoll = false;
        selectedRowStep(s);
        commandListStep(s);
        polledRowStep(s, !keyFirst);
        // A handled press starts the next pass at once, so the repaint it asked for comes before
        // any waiting key is read.
        if (mouseStep(s)) continue;
        keyStep(s);
    }
    // The log covers one visit of the mode.
    if (exchangeLog) closeExchangeLog();
    return s.result;
}

}  // namespace zorvad
