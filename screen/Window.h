// Framed windows with a title on the top border and a drop shadow.
#pragma once

namespace zorvad {

// Draws a framed window over columns left..right and rows top..bottom (1-based), `windowTitle`
// on its top border, and a shadow to the right and below.
void drawWindow(int left, int top, int right, int bottom, int textColour, int background);

}  // namespace zorvad
