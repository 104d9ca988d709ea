// The back end the PC runs on, and the reset of all its parts.
#include "pc/Machine.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

Backend* installed = nullptr;

}  // namespace

void installBackend(Backend* machine) { installed = machine; }

Backend* backend() { return installed; }

void resetMachine() {
    // The queue first: the devices schedule their first events as they reset.
    detail::resetSchedule();
    detail::resetClock();
    detail::resetPump();
    detail::resetIoPorts();
    detail::resetInterrupts();
    detail::resetPic();
    detail::resetSpeaker();
    detail::resetKeyboard();
    detail::resetUarts();
    detail::resetVideo();
    detail::resetMouse();
    detail::resetStandardOutput();
    detail::resetTimer();
}

}  // namespace pc
