// The INT 33h calls the screen toolkit makes, and the driver-units-to-cell conversion.
#pragma once

#include <cstdint>

#include "pc/Registers.h"

namespace zorvad {

inline constexpr std::uint16_t kMouseShowCursor = 0x0001;
inline constexpr std::uint16_t kMouseHideCursor = 0x0002;
inline constexpr std::uint16_t kMousePosition = 0x0003;
inline constexpr std::uint16_t kMousePressData = 0x0005;

pc::Registers callMouseDriver(std::uint16_t function, std::uint16_t bx = 0);

// 8 driver units a text cell in both directions; cells are 1-based.
constexpr int mouseCell(std::uint16_t units) { return units / 8 + 1; }

// Whether text of `length` cells written at (row, column) may touch the mouse cursor at
// (cursorColumn, cursorRow): the stretch itself and the cell just right of it.
constexpr bool mouseOnStretch(int cursorColumn, int cursorRow, int row, int column, long length) {
    return cursorRow == row && cursorColumn >= column && cursorColumn <= column + length;
}

// Hide and show, skipped when there is no mouse. Every hide is paired with one show.
void hideMouseCursor();
void showMouseCursor();

}  // namespace zorvad
