// Placeholder until the status poll is built: every controller reads as not answering.
#include "modes/StatusPoll.h"

namespace zorvad {

int pollController(int address, int) { return address < 1 || address > 16 ? 12 : 10; }

}  // namespace zorvad
