// Terminal input into the virtual PC: the BIOS key buffer and the mouse driver.
#include "pc/host/InputSink.h"

#include "pc/Keyboard.h"
#include "pc/MouseDriver.h"

namespace pc::host {

void PcInputSink::key(std::uint8_t character, std::uint8_t scanCode) { keyboard::pushKey(character, scanCode); }

void PcInputSink::ctrlBreak() { keyboard::ctrlBreak(); }

void PcInputSink::mouseMove(int x, int y) { mouse::moveTo(x, y); }

void PcInputSink::mouseButton(int button, bool down) { mouse::setButton(button, down); }

}  // namespace pc::host
