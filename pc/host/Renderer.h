// Video memory onto a terminal: changed cells only, against a shadow copy of what is shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/Video.h"
#include "pc/host/ScreenWriter.h"

namespace pc::host {

// "ZORVAD: нужен терминал не меньше 80×25, сейчас C×R."
std::string smallTerminalNotice(int rows, int columns);
// A notice in lines of at most `columns` characters, broken between words only.
std::vector<std::string> noticeLines(std::string_view utf8, int columns);

class Renderer {
public:
    // Shows the 80×25 cells of `video` and the cursor on a terminal of rows × columns.
    void render(const std::uint8_t* video, const HardwareCursor& cursor, int rows, int columns, ScreenWriter& out);
    // The terminal's contents are unknown (resized, resumed): repaint everything next time.
    void invalidate() { shadowValid_ = false; }
    // The terminal shows the small-terminal notice instead of the screen.
    bool noticeShown() const { return noticeShown_; }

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
