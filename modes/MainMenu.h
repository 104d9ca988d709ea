// The main menu: header, menu bar, prompts, and the dispatch of the modes.
#pragma once

namespace zorvad {

// Mode results returned to the menu.
inline constexpr int modeBackToMenu = 0;
inline constexpr int modeCommandsBase = 20;  // 20 + controller number 0..16
inline constexpr int modeMenuClicked = 40;
inline constexpr int modeLeaveProgram = 41;

int mainMenu(int interactive, int firstItem);

}  // namespace zorvad
