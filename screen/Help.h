// The help viewer.
#pragma once

namespace zorvad {

enum HelpTopic { helpGeneral = 0 };

// Runs the viewer until it is closed; returns a mode result.
int showHelp(int topic);

}  // namespace zorvad
