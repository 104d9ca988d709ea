// The PC speaker: a tone through PIT channel 2 and the gate bits of port 61h.
#pragma once

namespace zorvad {

// Frequencies of 18 Hz or less start nothing.
void startTone(int frequency);
void stopTone();

}  // namespace zorvad
