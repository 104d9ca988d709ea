// One command sent as the Commands mode sends it, and the lines of its result window as data:
// the frames in hexadecimal and as characters, the error line, the decoded answer. No drawing here,
// so that a program without a screen can print the same lines.
#pragma once

#include <string>
#include <vector>

#include "link/ExchangeResult.h"
#include "link/Frame.h"

namespace zorvad {

// What one command left behind: the routine's result and the frames it exchanged.
struct CommandOutcome {
    char command = 0;
    ExchangeResult result = 0;
    int precheckUsed = 0;     // the routine was called with its pre-check on
    int precheckDone = 0;     // ... and the Test succeeded
    char stateChar = 0;       // the state the Test found
    int precheckEnabled = 0;  // the pre-check setting in force for the call
    Frame testRequest{};      // the Test of the pre-check
    Frame testReply{};        // its reply when it succeeded
    Frame request{};          // the last request sent
    Frame reply{};            // the last reply received; unreliable after result 10
};

// Sends `command` to controller `address` (1..16; "0" goes to the broadcast address) with the
// current settings: with full conformance to protocol version 1.72 the pre-check is on for the
// call whatever the setting says, and the setting is back afterwards. `dose` (millilitres) goes
// with "1", `params` (four characters) with "3". An address outside 1..16 or an unknown command
// gives result 1 and sends nothing.
CommandOutcome performCommand(int address, char command, int dose, const char params[4]);

// One line of the result window. An empty text is a row left blank.
struct ResultLine {
    int row;
    std::string text;  // CP866
    int textColour;    // logical colour, on resultBackground
};

inline constexpr int resultFirstRow = 7;
inline constexpr int resultColumn = 8;
inline constexpr int resultBackground = 1;
inline constexpr int requestLineColour = 14;
inline constexpr int resultLineColour = 15;

// Every line of the result, in order, each on the next row from resultFirstRow.
std::vector<ResultLine> commandResultLines(const CommandOutcome& outcome);
// The first of them: the pre-check's Test alone (none without a pre-check), for a command that was
// never sent.
std::vector<ResultLine> precheckLines(const CommandOutcome& outcome);

// A frame as ">" or "<" and the 23 bytes as two upper-case hexadecimal digits, comma-separated.
std::string frameHexLine(char lead, const Frame& frame);
// The lead and, for each byte, a blank and the byte as a character (a blank below 20h), comma-separated.
std::string frameCharLine(char lead, const Frame& frame);
// The dispenser state named for a state character; "?" for any other (CP866).
const char* dispenserStateText(char state);
// The text after "Ошибка: " for a result that is not 0 (CP866).
std::string resultErrorText(ExchangeResult result, int precheckEnabled);

}  // namespace zorvad
