// A test machine with a script of steps on it, each a fixed pitch after the one before: keys
// pressed and screens read at the times a person would.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "pc/Clock.h"
#include "pc/TestMachine.h"

namespace testsupport {

class ScriptedMachine {
public:
    explicit ScriptedMachine(pc::Nanoseconds pitch) : pitch_(pitch) {}

    pc::TestMachine m;
    pc::Nanoseconds time = 0;  // the last step's

    void then(std::function<void()> step) {
        time += pitch_;
        m.at(time, std::move(step));
    }
    void key(int character) {
        then([this, character] { m.key(static_cast<std::uint8_t>(character)); });
    }
    void ext(int scanCode) {
        then([this, scanCode] { m.extendedKey(static_cast<std::uint8_t>(scanCode)); });
    }

private:
    pc::Nanoseconds pitch_;
};

}  // namespace testsupport
