#include "base/Settings.h"

namespace zorvad {

Settings settings;

void resetSettings() { settings = Settings{}; }

}  // namespace zorvad
