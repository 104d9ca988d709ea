/*
 * Turns start arguments into settings and prints the help text. An argument led by a dash or slash
 * is tried as a line speed, then against a table of one-character switches, and a match takes
 * effect at once. A help switch only ends the scan with 1; printing is a separate call.
 */
#include "core/CommandLine.h"

#include <string>
#include <string_view>

#include "base/Settings.h"
#include "base/SpeedTable.h"
#include "pc/Cp866.h"
#include "pc/Terminate.h"
#include "pc/TextOutput.h"

namespace zorvad {

int showAboutAtStart = 0;

namespace {

enum class SwitchAction { Port, Monochrome, About, Help };

// A switch is "-" or "/" and a second character; a speed switch gives the rate in hundreds ("-96",
// "-192", whatever follows) and comes before the rows. The first row that matches wins; no row, no
// effect.
struct SwitchRule {
    char second;
    SwitchAction action;
    int value;  // the port, or 1
};

// Only the second character counts, so "-monitor" acts like "-m". Ports are stored from 0: "-1"
// gives 0, "-2" gives 1.
constexpr SwitchRule kSwitchRules[] = {
    {'1', SwitchAction::Port, 0},       {'2', SwitchAction::Port, 1},  {'m', SwitchAction::Monochrome, 1},
    {'M', SwitchAction::Monochrome, 1}, {'d', SwitchAction::About, 1}, {'D', SwitchAction::About, 1},
    {'?', SwitchAction::Help, 0},       {'h', SwitchAction::Help, 0},  {'H', SwitchAction::Help, 0},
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

const LineSpeed* speedOfSwitch(const char* arg) {
    const std::string_view rest(arg + 1);
    // By reference, since the returned pointer must aim into the table, not at a loop copy.
    for (const LineSpeed& speed : kLineSpeeds)
        if (rest.starts_with(std::to_string(speed.baud / 100))) return &speed;
    return nullptr;
}

const SwitchRule* findRule(const char* arg) {
    for (const SwitchRule& rule : kSwitchRules)
        if (arg[1] == rule.second) return &rule;
    return nullptr;
}

}  // namespace

int processCommandLine(int argc, const char* const* argv) {
    showAboutAtStart = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr || (arg[0] != '-' && arg[0] != '/')) continue;
        // Must precede findRule: "-19200" would otherwise match row '1' and select a port. A bare
        // "-1" is too short for "192" and falls through.
        if (const LineSpeed* speed = speedOfSwitch(arg)) {
            setSpeedCode(speed->code);
            continue;
        }
        const SwitchRule* rule = findRule(arg);
        if (rule == nullptr) continue;
        switch (rule->action) {
            case SwitchAction::Port: setPort(rule->value); break;
            case SwitchAction::Monochrome: setMonochrome(1); break;
            case SwitchAction::About: showAboutAtStart = 1; break;
            // Switches already applied stay in force.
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
