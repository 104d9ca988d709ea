/*
 * Runs one command as a modal dialogue: it checks the request, opens the result window, asks for a
 * dose or parameters if the command needs them, performs the command and shows the answer until a
 * key, a click or the time limit. The two windows nest, so each saves the screen in its own slot
 * and they are restored in reverse order. The entered values stay in variables that outlive the
 * call, which makes the last entry the starting text of the next one.
 */
#include "modes/ExecuteCommand.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/LineAddresses.h"
#include "modes/CommandResult.h"
#include "modes/CommandTable.h"
#include "pc/Cp866.h"
#include "screen/DecimalParsers.h"
#include "screen/Keyboard.h"
#include "screen/LineEditor.h"
#include "screen/ParamsParser.h"
#include "screen/Screen.h"
#include "screen/ScreenSlots.h"
#include "screen/Window.h"

namespace zorvad {

namespace {

constexpr const char* resultTitle = kCp866Literal<" Команда КУ ТРК ">.c_str();
constexpr const char* doseTitle = kCp866Literal<" Ввод дозы ">.c_str();
constexpr const char* dosePrompt = kCp866Literal<"Введите дозу: ">.c_str();
constexpr const char* doseRejected = kCp866Literal<"Введена нулевая или неправильная доза">.c_str();
constexpr const char* paramsTitle = kCp866Literal<" Ввод параметров ТРК ">.c_str();
constexpr const char* paramsPrompt = kCp866Literal<"Введите параметры ТРК: ">.c_str();
constexpr const char* paramsRejected =
    kCp866Literal<"Введены неправильные параметры ТРК, будут заменены \"0000\" ">.c_str();

constexpr int kCommandDose = 100000;
constexpr auto kDoseEditText = kCp866Literal<"100.">;
constexpr auto kParamsEditText = kCp866Literal<"0000">;
// Four characters with no terminator, so this array and editedParams are handled by size and not
// as C strings.
constexpr char kEditedParams[4] = {'0', '0', '0', '0'};

// The parameters the last entry gave; the command that takes parameters sends them.
char editedParams[4] = {kEditedParams[0], kEditedParams[1], kEditedParams[2], kEditedParams[3]};

constexpr int resultSlot = 1;
constexpr int inputSlot = 2;
// By the same measure one tick is about 0.054 seconds, so the 50 ticks of errorWaitTicks are
// roughly 2.7 seconds.
constexpr int resultWaitTicks = 30000;  // about 27 minutes
constexpr int errorBeepHz = 880, errorBeepTicks = 2, errorWaitTicks = 50;

void writeAt(int row, int column, const char* text) {
    setTextPosition(row, column);
    putText(text);
}

// The input window's frame and prompt, then the field with the last entry; the trimmed entry.
std::string editInWindow(const char* title, const char* prompt, const std::string& last, int fieldColumn,
                         int fieldWidth) {
    // The screen is saved here but restored by the caller, so that a rejection message can still
    // appear inside the open window.
    saveScreen(inputSlot);
    setWindowTitle(title);
    drawWindow(8, 6, 76, 13, 15, 1);
    setTextColours(15, 1);
    writeAt(8, 10, prompt);
    setLineBuffer(last);
    editLine(8, fieldColumn, fieldWidth);  // after Esc the last entry stands
    trimLine();
    return lineBuffer;
}

// The message of a rejected entry, with the error beep and a short wait for a key.
void rejectEntry(const char* message) {
    writeAt(10, 10, message);
    delayTicks(errorBeepHz, errorBeepTicks);
    waitKey(errorWaitTicks);
}

void doseWindow() {
    // The text is kept even when it is then rejected, so the next dose entry starts from what was
    // typed.
    doseEditText = editInWindow(doseTitle, dosePrompt, doseEditText, 25, 12);
    commandDose = parseDose(lineBuffer);
    if (commandDose == 0) rejectEntry(doseRejected);  // the dose goes out as 0
    restoreScreen(inputSlot);
}

void paramsWindow() {
    paramsEditText = editInWindow(paramsTitle, paramsPrompt, paramsEditText, 35, 16);
    const ParsedParams parsed = parseParams(lineBuffer);
    // The copy is bounded by parsed.params alone, so that must not hold more than the four
    // characters editedParams has room for.
    std::copy(parsed.params.begin(), parsed.params.end(), editedParams);
    if (parsed.result != 0) rejectEntry(paramsRejected);  // editedParams is "0000" then
    restoreScreen(inputSlot);
}

}  // namespace

int commandDose = kCommandDose;
std::string doseEditText = kDoseEditText.c_str();
std::string paramsEditText = kParamsEditText.c_str();

void resetCommandDefaults() {
    commandDose = kCommandDose;
    doseEditText = kDoseEditText.c_str();
    paramsEditText = kParamsEditText.c_str();
    std::memcpy(editedParams, kEditedParams, sizeof editedParams);
}

int executeCommand(int commandAddress, char commandCharacter) {
    const CommandSpec* spec = findCommandSpec(commandCharacter);
    // Checked before anything is saved or drawn, so a refused request leaves the screen and the
    // stored inputs as they were.
    if (!isControllerAddress(commandAddress) || spec == nullptr) return 1;

    saveScreen(resultSlot);
    setWindowTitle(std::string(resultTitle) + std::to_string(commandAddress) + " ");
    drawWindow(6, 5, 78, 19, 15, 1);
    setTextColours(15, 1);
    writeAt(5, 54, spec->name);

    // Runs before performCommand because it sets commandDose; the parameter window does the same
    // for editedParams.
    if (spec->input == CommandInput::Dose) doseWindow();
    if (spec->input == CommandInput::Params) paramsWindow();

    // Both inputs are passed whatever the command is. One that asked for neither gets the values
    // left by earlier entries or by the defaults.
    const CommandOutcome outcome = performCommand(commandAddress, commandCharacter, commandDose, editedParams);
    for (const ResultLine& line : commandResultLines(outcome)) {
        setTextColours(line.textColour, resultBackground);
        writeAt(line.row, resultColumn, line.text.c_str());
    }

    waitKeyOrClick(resultWaitTicks);
    restoreScreen(resultSlot);
    // Zero means that the window was shown, not that the controller accepted the command; the
    // outcome itself is only displayed.
    return 0;
}

}  // namespace zorvad
