// The one-line editing field and the trimming of what was typed, both on lineBuffer.
#pragma once

namespace zorvad {

// Edits lineBuffer in a field of `width` cells at (row, column). Enter: 0, lineBuffer holds
// the whole field (width characters). Esc: 1, lineBuffer as it was.
int editLine(int row, int column, int width);

// Removes trailing blanks from lineBuffer; returns the index of the last character left, or -1.
int trimLine();

}  // namespace zorvad
