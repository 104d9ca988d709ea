// A controller chosen by typing its address: "1" directly before "0".."6" makes 10..16; any other key
// in between breaks the pair.
#pragma once

namespace zorvad {

class AddressDigits {
public:
    // Before each key is acted on: only the key right after a "1" reads a second digit.
    void keyCame() { state_ = state_ == State::AfterOne ? State::ReadingSecond : State::None; }

    // The controller selected once `digit` is typed, `selected` the one selected before it; a lone
    // "0" leaves it.
    int select(int digit, int selected) {
        const bool second = state_ == State::ReadingSecond;
        state_ = digit == 1 && !second ? State::AfterOne : State::None;
        if (digit == 1) return second ? 11 : 1;
        if (digit == 0) return second ? 10 : selected;
        return second && digit <= 6 ? 10 + digit : digit;
    }

private:
    enum class State { None, AfterOne, ReadingSecond };
    State state_ = State::None;
};

}  // namespace zorvad
