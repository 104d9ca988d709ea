#include "base/Random.h"

#include <cstdint>

namespace zorvad {

namespace {
// The classic C runtime generator: the same sequence for the same seed on every run.
std::uint32_t randomState = 1;
}  // namespace

int nextRandom() {
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

void seedRandom(unsigned seed) { randomState = seed; }

void resetRandom() { randomState = 1; }

}  // namespace zorvad
