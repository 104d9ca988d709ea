// The PC's screen as both hosts show it: the renderer's frames, paced, and the terminal's input held
// while the small-terminal notice hides the screen.
#pragma once

#include <cstdint>

#include "pc/Clock.h"
#include "pc/Video.h"
#include "pc/host/InputGate.h"
#include "pc/host/InputSink.h"
#include "pc/host/Renderer.h"
#include "pc/host/ScreenWriter.h"

namespace pc::host {

// Presents come at most this often, unless the pump is about to block.
inline constexpr Nanoseconds kPresentInterval = 15 * kMillisecond;

class ScreenPresenter {
public:
    // The terminal's input goes on to `next`, unless the notice hides the screen.
    explicit ScreenPresenter(InputSink& next) : gate_(next) {}

    // Where the terminal's input is handed.
    InputSink& input() { return gate_; }
    // The terminal's contents are unknown (new, resized, resumed): the next frame paints it all.
    void invalidate() { renderer_.invalidate(); }
    // The last frame was shown less than a present interval before `now`.
    bool tooSoon(Nanoseconds now) const { return now - lastShown_ < kPresentInterval; }
    // Shows the PC's screen and cursor on a terminal of rows × columns.
    void show(Nanoseconds now, int rows, int columns, ScreenWriter& out) {
        lastShown_ = now;
        renderer_.render(videoMemory(), hardwareCursor(), rows, columns, out);
        gate_.hold(renderer_.noticeShown());
    }

private:
    InputGate gate_;
    Renderer renderer_;
    Nanoseconds lastShown_ = INT64_MIN / 2;
};

}  // namespace pc::host
