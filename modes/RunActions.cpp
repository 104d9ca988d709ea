/*
 * Chooses and sends the command for one controller from the state its last poll left in the
 * controller table, so the address must be polled before each step. Dispensing and leaving look
 * that state up in separate tables, and the returned step tells the loop whether to move on or
 * stay with the address. The probe marker and the exit sequence belong to the caller and carry
 * progress from one call to the next.
 */
#include "modes/RunActions.h"

#include "base/LineAddresses.h"
#include "link/Commands.h"
#include "modes/ControllerTable.h"
#include "modes/PollStep.h"

namespace zorvad {

namespace {

// A reported dose is 17777 rounded down to a multiple of the step: 17777 / 500 gives 35, and 35 *
// 500 = 17500.
struct DoseStepRow {
    int reported;
    int doseStep;
};

// 16000 is the probe dose rounded down to a 2-litre step.
constexpr DoseStepRow kDoseSteps[] = {
    {10000, 10000}, {15000, 5000}, {16000, 2000}, {17000, 1000}, {17500, 500}, {17600, 200}, {17700, 100},
    {17750, 50},    {17760, 20},   {17770, 10},   {17775, 5},    {17776, 2},   {17777, 1},
};

struct StateAction {
    char state;
    RunAction action;
    bool advance;
};

// Each controller is driven until it dispenses (or has no status) before the loop moves on.
constexpr StateAction kRunActions[] = {
    {'0', RunAction::None, true},   {'1', RunAction::Start, false}, {'2', RunAction::Start, false},
    {'3', RunAction::None, true},   {'4', RunAction::Start, false}, {'5', RunAction::Dose, false},
    {'6', RunAction::Reset, false}, {'7', RunAction::Reset, false},
};

enum class ExitKind { Idle, Stop, Reset };

struct StateExit {
    char state;
    ExitKind kind;
};

constexpr StateExit kExitActions[] = {
    {'0', ExitKind::Idle},  {'5', ExitKind::Idle},  {'3', ExitKind::Stop},  {'1', ExitKind::Reset},
    {'2', ExitKind::Reset}, {'4', ExitKind::Reset}, {'6', ExitKind::Reset}, {'7', ExitKind::Reset},
};

constexpr int kGeneralStopAddress = 0;

char stateOf(int address) {
    // 0 matches no table row, so such an address gets no command of its own and the loop moves on.
    if (!isControllerAddress(address)) return 0;
    return controllerTable[static_cast<std::size_t>(address)].stateDigit;
}

}  // namespace

int doseStepOf(int reportedDose) {
    // Only exact table values count: 17000 gives 1000, 17001 gives 0.
    for (const DoseStepRow& row : kDoseSteps)
        if (row.reported == reportedDose) return row.doseStep;
    return 0;
}

RunStep runDispensing(int address, int& probeMarker, int dose) {
    const char state = stateOf(address);
    RunStep step;
    for (const StateAction& row : kRunActions) {
        if (row.state != state) continue;
        step.action = row.action;
        step.advance = row.advance;
    }
    switch (step.action) {
        case RunAction::Start: step.result = cmdStart(address, 0); break;
        case RunAction::Reset: step.result = cmdReset(address); break;
        case RunAction::Dose:
            if (probeMarker == extendedDone) {
                step.action = RunAction::Probe;
                setDoseToSend(probeDose);
                step.result = cmdDose(address, 0);
                // State '5' can come only from a controller address, so the index is in range
                // here.
                ControllerSlot& slot = controllerTable[static_cast<std::size_t>(address)];
                slot.doseStep = doseStepOf(deliveredDose);
                slot.refresh = kRefreshExtendedNext;  // an extended poll next, and the detail window shows the label
                // Cleared whatever the result, so the probe is sent once and the next '5' gets the
                // ordinary dose.
                probeMarker = 0;
            } else {
                setDoseToSend(dose);
                step.result = cmdDose(address, 0);
            }
            break;
        default: break;
    }
    return step;
}

bool requestExit(ExitSequence& sequence) {
    if (sequence.exitStage == 0) {
        sequence.exitStage = 1;
        return false;
    }
    // Requests repeated at stage 1 change nothing; once the general stop has made it 2, the next
    // gives 3 and the one after gives 4, which returns true.
    if (sequence.exitStage >= 2) ++sequence.exitStage;
    return sequence.exitStage > 3;
}

bool exitRequested(const ExitSequence& sequence) { return sequence.exitStage != 0; }

RunStep exitSequenceStep(ExitSequence& sequence, int address, bool& done) {
    done = false;
    RunStep step;
    if (sequence.exitStage == 1) {
        sequence.exitStage = 2;
        step.action = RunAction::GeneralStop;
        step.result = cmdReset(kGeneralStopAddress);
        return step;
    }
    const char state = stateOf(address);
    for (const StateExit& row : kExitActions) {
        if (row.state != state) continue;
        switch (row.kind) {
            // An idle controller is counted and passed, while the other listed states hold the
            // loop on the address until it reports idle.
            case ExitKind::Idle: done = ++sequence.idleCount >= kControllers; break;
            case ExitKind::Stop:
                step.action = RunAction::Stop;
                step.advance = false;
                step.result = cmdStop(address, 0);
                break;
            case ExitKind::Reset:
                step.action = RunAction::Reset;
                step.advance = false;
                step.result = cmdReset(address);
                break;
        }
    }
    return step;
}

}  // namespace zorvad
