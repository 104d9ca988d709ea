// What the renderer draws with: cells, a notice line and the cursor on some terminal.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc::host {

enum class CursorShape : std::uint8_t { Hidden, Underline, Block };

class ScreenWriter {
public:
    virtual ~ScreenWriter() = default;
    // Blanks the whole terminal; the next flush repaints it from scratch.
    virtual void clear() = 0;
    // One cell, 0-based: the glyph and the PC attribute (text colour bits 0-3, background 4-6).
    virtual void putCell(int row, int column, char32_t glyph, std::uint8_t attribute) = 0;
    // A line of plain text from the left edge of `row`, for a terminal too small for the screen.
    virtual void putNotice(int row, std::string_view utf8) = 0;
    virtual void setCursor(int row, int column, CursorShape shape) = 0;
    // Sends what was drawn to the terminal.
    virtual void flush() = 0;
};

}  // namespace pc::host
