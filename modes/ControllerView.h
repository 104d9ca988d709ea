// How the Poll and Run modes draw a controller: its row in the list and the detail window.
#pragma once

namespace zorvad {

// The list window of the Poll and Run modes, with its title.
void drawControllerList(int runFlag);
// Controller n's row (row 4 + n), in the selected-row or the normal colours; `blank` clears it first.
void drawControllerRow(int address, bool selected, bool blank);
// The detail window of controller n with its dose-step label and contents.
void drawControllerDetail(int address);

// The dose-step label for a step in millilitres, and its column on the top border; nullptr when none.
const char* doseStepLabel(int doseStep, int& column);

}  // namespace zorvad
