#include "base/TickCount.h"

namespace zorvad {

int tickCount = 0;

}  // namespace zorvad
