// The PC's speaker on a terminal, which has only its bell: a tone that starts rings it once.
#pragma once

namespace pc::host {

class ToneBell {
public:
    // The speaker is turned on or off at `frequency`: whether the bell rings for it. A tone at or
    // below 18 Hz is no tone.
    bool rings(bool on, int frequency) {
        const bool starts = on && !on_ && frequency > kLowestToneHz;
        on_ = on;
        return starts;
    }

private:
    static constexpr int kLowestToneHz = 18;
    bool on_ = false;
};

}  // namespace pc::host
