// The full-screen warnings of the start-up checks: drawn, then Enter to go on or anything else to leave.
#pragma once

namespace zorvad {

struct WarningLine {
    int row;
    int column;
    const char* text;  // CP866
};

// Mode 3, cursor off, ColourMap 15 on 1, the lines, and `extra` (may be null) on row 24.
// Returns 1 when Enter was pressed within 999 ticks, 0 otherwise.
int showWarningScreen(const WarningLine* lines, int count, const char* extra);

}  // namespace zorvad
