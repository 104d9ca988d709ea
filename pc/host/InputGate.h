// Terminal input while the small-terminal notice hides the screen: nothing is acted on blind.
#pragma once

#include "pc/host/InputSink.h"

namespace pc::host {

// Passes input on, or while held only Ctrl-Break (the way out stays open) and button releases
// (no button stays down behind the notice).
class InputGate : public InputSink {
public:
    explicit InputGate(InputSink& next) : next_(next) {}
    void hold(bool held) { held_ = held; }
    bool held() const { return held_; }

    void key(std::uint8_t character, std::uint8_t scanCode) override {
        if (!held_) next_.key(character, scanCode);
    }
    void ctrlBreak() override { next_.ctrlBreak(); }
    void mouseMove(int x, int y) override {
        if (!held_) next_.mouseMove(x, y);
    }
    void mouseButton(int button, bool down) override {
        if (!held_ || !down) next_.mouseButton(button, down);
    }

private:
    InputSink& next_;
    bool held_ = false;
};

}  // namespace pc::host
