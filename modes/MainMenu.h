// The main menu: header, menu bar, prompts, and the dispatch of the modes.
#pragma once

#include "base/ModeResult.h"

namespace zorvad {

int mainMenu(int interactive, int firstItem);

}  // namespace zorvad
