// Text output that respects the mouse cursor, the shared text line and window title, the status line.
#pragma once

#include <string>

namespace zorvad {

// The rows every screen shares: the header, the menu bar and the modes' status line under it.
inline constexpr int kHeaderRow = 1, kMenuBarRow = 2, kStatusRow = 3;

// The one shared text line (CP866) and the next window's title; they change only through
// setLineBuffer and setWindowTitle (and the status line, which pads the line to its width).
extern std::string lineBuffer;
extern std::string windowTitle;

void setLineBuffer(std::string cp866);
void setWindowTitle(std::string cp866);

void putText(const char* cp866);
inline void putText(const std::string& cp866) { putText(cp866.c_str()); }
void showStatusLine(int row);

// Sets the text position and the logical colours in one call, for the common drawing pattern.
void setTextColours(int textColour, int background);
void setTextPosition(int row, int column);

void resetScreenState();

}  // namespace zorvad
