// Calendar time and machine time, both from the back end.
#include "pc/Clock.h"
#include "pc/Machine.h"

namespace pc {

std::int64_t calendarSeconds() { return backend() ? backend()->calendarSeconds() : 0; }

Nanoseconds machineTime() { return backend() ? backend()->now() : 0; }

}  // namespace pc
