// The program's pseudo-random generator (rand/srand of the original runtime).
#pragma once

namespace zorvad {

int nextRandom();  // 0..32767
void seedRandom(unsigned seed);
void resetRandom();  // load-time state: as if seeded with 1

}  // namespace zorvad
