/*
 * Turns a command character into everything needed to send it: the window title, the input to ask
 * for and the exchange routine. The lookup walks a constant table and returns a pointer into it,
 * so a spec stays valid for the whole run and belongs to nobody who receives it. Small adapters
 * bring the address-only routines to the table's two-argument signature.
 */
#include "modes/CommandTable.h"

#include <array>

#include "link/Commands.h"
#include "pc/Cp866.h"

namespace zorvad {

namespace {

// Drops the pre-check argument, so that a one-argument routine fits the function pointer of
// CommandSpec.
ExchangeResult runTest(int address, int) { return cmdTest(address); }
ExchangeResult runReset(int address, int) { return cmdReset(address); }
ExchangeResult runExtendedTest(int address, int) { return cmdExtendedTest(address); }

// Keep commandSpecCount equal to the number of rows: an extra row does not compile, but a missing
// one leaves a zero-filled spec whose name and routine are null.
constexpr std::array<CommandSpec, commandSpecCount> commandSpecs = {{
    {'1', kCp866Literal<" Доза ">.c_str(), CommandInput::Dose, true, false, cmdDose},
    {'3', kCp866Literal<" Установка ">.c_str(), CommandInput::Params, true, false, cmdSetup},
    {'4', kCp866Literal<" Тест ">.c_str(), CommandInput::None, false, false, runTest},
    {'5', kCp866Literal<" Пуск ">.c_str(), CommandInput::None, true, false, cmdStart},
    {'6', kCp866Literal<" Останов ">.c_str(), CommandInput::None, true, false, cmdStop},
    {'7', kCp866Literal<" Сброс ">.c_str(), CommandInput::None, false, false, runReset},
    {'9', kCp866Literal<" До полного бака ">.c_str(), CommandInput::None, true, false, cmdFullTank},
    {'0', kCp866Literal<" Общий останов ">.c_str(), CommandInput::None, false, true, runReset},
    {'T', kCp866Literal<" Расширенный тест ">.c_str(), CommandInput::None, false, false, runExtendedTest},
    // Their routines accept a pre-check, but a single command sends them without one.
    {'8', kCp866Literal<" Запрос параметров ТРК ">.c_str(), CommandInput::None, false, false, cmdQueryParams},
    {'U', kCp866Literal<" Запрос версии ">.c_str(), CommandInput::None, false, false, cmdQueryVersion},
}};

}  // namespace

const CommandSpec* findCommandSpec(char command) {
    for (const CommandSpec& spec : commandSpecs)
        if (spec.command == command) return &spec;
    return nullptr;
}

}  // namespace zorvad
