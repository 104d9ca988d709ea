// The Run mode's dispensing by state, the dose-step probe, and the reset-on-exit sequence, without a
// screen: the Run mode draws around them, a command-line client can drive a line with them alone.
#pragma once

#include "link/ExchangeResult.h"

namespace zorvad {

inline constexpr int runDose = 100000;   // millilitres: 100.000 litres a cycle
inline constexpr int probeDose = 17777;  // its rounding tells the dose step

// The dose step (millilitres) that a reported probe dose shows; 0 when it shows none.
int doseStepOf(int reportedDose);

enum class RunAction { None, Start, Dose, Probe, Reset, Stop, GeneralStop };

// What one row step did, and whether the loop moves on to the next controller.
struct RunStep {
    RunAction action = RunAction::None;
    bool advance = true;
    ExchangeResult result = exchangeOk;  // of the command sent; not examined by the modes
};

// The dispensing for `address` after its poll, by the state it reported (the slot's stateDigit).
// `probeMarker` is the stay's mark of the address: 2 makes a controller without a dose get the probe
// dose, which sets its doseStep, asks for a refresh and clears the mark. `dose` (millilitres) is what
// a controller without a dose gets outside the probe.
RunStep runDispensing(int address, int& probeMarker, int dose = runDose);

// The reset-on-exit sequence: one general stop, then "Останов" for dispensing controllers and
// "Сброс" for the others that are not idle, until 16 idle controllers have been counted.
struct ExitSequence {
    int exitStage = 0;  // 0 not requested, 1 requested, 2 and more running, above 3 leave at once
    int idleCount = 0;
};

// A request to leave (Esc, Space, F9, a press on the menu area); true: leave at once.
bool requestExit(ExitSequence& sequence);
bool exitRequested(const ExitSequence& sequence);

// The sequence's row step for `address` after its poll; `done` is set when 16 idle ones are counted.
RunStep exitSequenceStep(ExitSequence& sequence, int address, bool& done);

}  // namespace zorvad
