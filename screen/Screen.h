// Text output that respects the mouse cursor, framed windows, the status line, screen slots.
#pragma once

#include <string>

namespace zorvad {

// The one shared text line (CP866) and the next window's title.
extern std::string lineBuffer;
extern std::string windowTitle;

void putText(const char* cp866);
inline void putText(const std::string& cp866) { putText(cp866.c_str()); }
void drawWindow(int left, int top, int right, int bottom, int textColour, int background);
void showStatusLine(int row);
int saveScreen(int page);
int restoreScreen(int page);

// Sets the text position and the logical colours in one call, for the common drawing pattern.
void setTextColours(int textColour, int background);
void setTextPosition(int row, int column);

void resetScreenState();

}  // namespace zorvad
