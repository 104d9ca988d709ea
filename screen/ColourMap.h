// The 16 logical colours mapped to physical ones: identity, or the monochrome table.
#pragma once

#include <array>

namespace zorvad {

extern std::array<int, 16> colourMap;

void useMonochromeColours();  // copies the monochrome table over the map
void useColourColours();      // identity
void resetColourMap();        // load-time value: identity

}  // namespace zorvad
