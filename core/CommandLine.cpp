/*
 * Turns the start-up arguments into settings by looking each one up in a fixed table of switches.
 * An argument's leading characters pick a row, and the row's action and value decide which setter
 * runs. Words without a leading "-" or "/" and unknown switches are passed over silently. A help
 * request is only reported through the return value; the caller prints the text and ends the
 * program.
 */
#include "core/CommandLine.h"

#include "base/Settings.h"
#include "base/SpeedTable.h"
#include "pc/Cp866.h"
#include "pc/Terminate.h"
#include "pc/TextOutput.h"

namespace zorvad {

int showAboutAtStart = 0;

namespace {

enum class SwitchAction { Speed, Port, Monochrome, About, Help };

// A switch is "-" or "/" and a second character; some look at the third and fourth too
// ('\0' here: not looked at). The first row that matches wins; no row, no effect.
struct SwitchRule {
    char second;
    char third;
    char fourth;
    SwitchAction action;
    int value;  // the port, the rate of a speed, or 1
};

// Longer patterns stand before the short ones they overlap: "-19200" must meet the 1-9-2 row
// before the port row for '1'. "-19" fails on its fourth character and so selects port 0, while
// "-24" is already enough for 2400.
constexpr SwitchRule kSwitchRules[] = {
    {'1', '9', '2', SwitchAction::Speed, 19200},    {'1', '\0', '\0', SwitchAction::Port, 0},
    {'2', '4', '\0', SwitchAction::Speed, 2400},    {'2', '\0', '\0', SwitchAction::Port, 1},
    {'4', '8', '\0', SwitchAction::Speed, 4800},    {'9', '6', '\0', SwitchAction::Speed, 9600},
    {'m', '\0', '\0', SwitchAction::Monochrome, 1}, {'M', '\0', '\0', SwitchAction::Monochrome, 1},
    {'d', '\0', '\0', SwitchAction::About, 1},      {'D', '\0', '\0', SwitchAction::About, 1},
    {'?', '\0', '\0', SwitchAction::Help, 0},       {'h', '\0', '\0', SwitchAction::Help, 0},
    {'H', '\0', '\0', SwitchAction::Help, 0},
};

constexpr const char* kHelpTexts[] = {
    kCp866Literal<"\r\n\n zorvad.exe - программа проверки КУ ТРК">.c_str(),
    kCp866Literal<"\r\n\n zorvad.exe [-1|2, -9600|-4800|-2400|-19200, -m]">.c_str(),
    kCp866Literal<"\n -1 или -2   - использовать порт COM1 или COM2">.c_str(),
    kCp866Literal<"\n -19200,-9600,-4800 или -2400   - скорость обмена">.c_str(),
    kCp866Literal<"\n -m          - монохромный режим">.c_str(),
    kCp866Literal<"\n -?          - подсказка по ключам запуска программы">.c_str(),
    kCp866Literal<"\r\n ">.c_str(),
};

// The early returns keep the reads inside the string: no row has '\0' as its second character, so
// a lone "-" fails at once, and a later character is read only after the one before it matched.
bool matches(const SwitchRule& rule, const char* arg) {
    if (arg[1] != rule.second) return false;
    if (rule.third == '\0') return true;
    if (arg[2] != rule.third) return false;
    return rule.fourth == '\0' || arg[3] == rule.fourth;
}

const SwitchRule* findRule(const char* arg) {
    for (const SwitchRule& rule : kSwitchRules)
        if (matches(rule, arg)) return &rule;
    return nullptr;
}

}  // namespace

int processCommandLine(int argc, const char* const* argv) {
    showAboutAtStart = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr || (arg[0] != '-' && arg[0] != '/')) continue;
        const SwitchRule* rule = findRule(arg);
        if (rule == nullptr) continue;
        switch (rule->action) {
            case SwitchAction::Speed: setSpeedCode(lineSpeedOfBaud(rule->value)->code); break;
            case SwitchAction::Port: setPort(rule->value); break;
            case SwitchAction::Monochrome: setMonochrome(1); break;
            case SwitchAction::About: showAboutAtStart = 1; break;
            // Switches before this one have already taken effect: "-2 -?" still sets port 1.
            case SwitchAction::Help: return 1;
        }
    }
    return 0;
}

void printHelpText() {
    pc::text::clearScreen();
    for (const char* text : kHelpTexts) pc::writeStandardOutput(text);
}

}  // namespace zorvad
