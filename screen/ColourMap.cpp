#include "screen/ColourMap.h"

namespace zorvad {
namespace {

using Table = std::array<int, 16>;

constexpr Table kColourTable = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Grey scale: every dark colour becomes dark grey (black as a background), every bright one white.
constexpr Table kMonochromeTable = {0, 8, 8, 8, 8, 8, 8, 7, 8, 15, 15, 15, 15, 15, 15, 15};

}  // namespace

std::array<int, 16> colourMap = kColourTable;

void useMonochromeColours() { colourMap = kMonochromeTable; }

void useColourColours() { colourMap = kColourTable; }

void resetColourMap() { colourMap = kColourTable; }

}  // namespace zorvad
