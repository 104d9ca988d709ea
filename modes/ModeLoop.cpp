/*
 * Narrows the help viewer's results to two: menu clicked, or stay.
 */
#include "modes/ModeLoop.h"

#include "modes/ModeDispatch.h"

namespace zorvad {

int helpFromMode(int topic) { return modeDispatch.help(topic) == modeMenuClicked ? modeMenuClicked : modeStays; }

}  // namespace zorvad
