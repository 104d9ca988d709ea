// Where decoded terminal input goes: DOS keystrokes, Ctrl-Break and mouse-driver events.
#pragma once

#include <cstdint>

namespace pc::host {

class InputSink {
public:
    virtual ~InputSink() = default;
    // A CP866 character with its key's scan code, or 0 and the scan code of an extended key.
    virtual void key(std::uint8_t character, std::uint8_t scanCode) = 0;
    virtual void ctrlBreak() = 0;
    // Mouse position in driver units (8 a cell); buttons 0 left, 1 right, 2 middle.
    virtual void mouseMove(int x, int y) = 0;
    virtual void mouseButton(int button, bool down) = 0;
};

// Hands the input to the virtual PC's keyboard and mouse driver.
class PcInputSink : public InputSink {
public:
    void key(std::uint8_t character, std::uint8_t scanCode) override;
    void ctrlBreak() override;
    void mouseMove(int x, int y) override;
    void mouseButton(int button, bool down) override;
};

}  // namespace pc::host
