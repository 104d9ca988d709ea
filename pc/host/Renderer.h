// Video memory onto a terminal: changed cells only, against a shadow copy of what is shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/Video.h"
#include "pc/host/ScreenWriter.h"

namespace pc::host {

// "ZORVAD needs a terminal of at least 80×25; this one is C×R."
std::string smallTerminalNotice(int rows, int columns);

class Renderer {
public:
    // Shows the 80×25 cells of `video` and the cursor on a terminal of rows × columns.
    void render(const std::uint8_t* video, const HardwareCursor& cursor, int rows, int columns, ScreenWriter& out);
    // The terminal's contents are unknown (resized, resumed): repaint everything next time.
    void invalidate() { shadowValid_ = false; }

private:
    struct CursorState {
        int row = -1, column = -1;
        CursorShape shape = CursorShape::Hidden;
        bool operator==(const CursorState&) const = default;
    };

    std::array<std::uint8_t, kScreenBytes> shadow_{};
    bool shadowValid_ = false;
    bool noticeShown_ = false;
    int noticeRows_ = 0, noticeColumns_ = 0;
    CursorState cursor_;
};

}  // namespace pc::host
