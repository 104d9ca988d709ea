// Silencing the PC speaker on the way out.
#pragma once

namespace zorvad {

// Clears the speaker gate bits 0-1 of port 61h.
void speakerOff();

}  // namespace zorvad
