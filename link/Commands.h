// The dispenser commands: one routine a Universal-protocol command, with the Test pre-check
// and the state rules, and the reply data they leave for the modes.
#pragma once

#include "link/ExchangeResult.h"
#include "link/Frame.h"

namespace zorvad {

extern int doseToSend;     // input of cmdDose, millilitres
extern int deliveredDose;  // output of cmdDose; 0 after a failed exchange
extern char stateChar;     // reply byte 20 of the last successful Test
extern int precheckDone;   // the routine just called ran its Test and the Test succeeded
extern Frame lastTestRequest;
extern Frame lastTestReply;

// Dispenser states (reply byte 20).
inline constexpr char stateReady = '1';
inline constexpr char stateRemainder = '2';
inline constexpr char stateDispensing = '3';
inline constexpr char stateStopped = '4';
inline constexpr char stateNoDose = '5';
inline constexpr char stateFailure = '6';
inline constexpr char stateFullTankStopped = '7';

// addressIndex 1..16 a controller, 0 the broadcast address; precheck 0 or 1.
ExchangeResult cmdTest(int addressIndex);
ExchangeResult cmdDose(int addressIndex, int precheck);
ExchangeResult cmdStart(int addressIndex, int precheck);
ExchangeResult cmdStop(int addressIndex, int precheck);
ExchangeResult cmdReset(int addressIndex);
ExchangeResult cmdFullTank(int addressIndex, int precheck);
ExchangeResult cmdSetup(int addressIndex, int precheck);  // requestParams: the user's parameters
ExchangeResult cmdExtendedTest(int addressIndex);
ExchangeResult cmdQueryParams(int addressIndex, int precheck);
ExchangeResult cmdQueryVersion(int addressIndex, int precheck);

// The dose the next cmdDose sends, in millilitres.
void setDoseToSend(int millilitres);

// Load-time state of the shared results.
void resetCommandResults();

}  // namespace zorvad
