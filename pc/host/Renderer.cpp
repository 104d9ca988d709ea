// The renderer: diff against the shadow, CP866 to Unicode, the cursor, the small-terminal notice.
#include "pc/host/Renderer.h"

#include <algorithm>

#include "pc/Cp866.h"

namespace pc::host {
namespace {

// A cursor of at least this many scan lines is drawn as a block, a thinner one as an underline.
constexpr int kBlockCursorLines = 4;

CursorShape shapeOf(const HardwareCursor& cursor) {
    if (!cursor.visible()) return CursorShape::Hidden;
    return cursor.endLine - cursor.startLine + 1 >= kBlockCursorLines ? CursorShape::Block : CursorShape::Underline;
}

}  // namespace

std::string smallTerminalNotice(int rows, int columns) {
    return "ZORVAD: нужен терминал не меньше 80\u00d725, сейчас " + std::to_string(columns) + "\u00d7" +
           std::to_string(rows) + ".";
}

std::vector<std::string> noticeLines(std::string_view utf8, int columns) {
    // Characters are counted, not bytes: every letter of the notice takes one cell.
    auto width = [](std::string_view text) {
        return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    std::vector<std::string> lines;
    if (columns < 1) return lines;
    std::string line;
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t end = utf8.find(' ', at);
        if (end == std::string_view::npos) end = utf8.size();
        std::string_view word = utf8.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (!line.empty() && width(line) + 1 + width(word) > columns) {
            lines.push_back(std::move(line));
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        // Only a word wider than the whole terminal is cut, where it has to be.
        while (width(line) > columns) {
            std::size_t cut = 0;
            for (int cells = 0; cells < columns; ++cells) {
                ++cut;
                while (cut < line.size() && (line[cut] & 0xC0) == 0x80) ++cut;
            }
            lines.push_back(line.substr(0, cut));
            line.erase(0, cut);
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

void Renderer::render(const std::uint8_t* video, const HardwareCursor& cursor, int rows, int columns,
                      ScreenWriter& out) {
    if (rows < kScreenRows || columns < kScreenColumns) {
        if (!noticeShown_ || rows != noticeRows_ || columns != noticeColumns_) {
            out.clear();
            std::vector<std::string> lines = noticeLines(smallTerminalNotice(rows, columns), columns);
            for (int row = 0; row < rows && row < static_cast<int>(lines.size()); ++row)
                out.putNotice(row, lines[static_cast<std::size_t>(row)]);
            out.setCursor(0, 0, CursorShape::Hidden);
            out.flush();
            noticeShown_ = true;
            noticeRows_ = rows;
            noticeColumns_ = columns;
        }
        shadowValid_ = false;
        cursor_ = {};
        return;
    }
    bool drawn = false;
    bool repaint = !shadowValid_ || noticeShown_;
    if (repaint) {
        out.clear();
        cursor_ = {};
        noticeShown_ = false;
    }
    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            std::size_t at = static_cast<std::size_t>(row * kScreenColumns + column) * 2;
            std::uint8_t character = video[at], attribute = video[at + 1];
            if (!repaint && shadow_[at] == character && shadow_[at + 1] == attribute) continue;
            shadow_[at] = character;
            shadow_[at + 1] = attribute;
            out.putCell(row, column, kCp866Glyphs[character], attribute);
            drawn = true;
        }
    }
    shadowValid_ = true;
    CursorState now;
    now.shape = shapeOf(cursor);
    if (now.shape != CursorShape::Hidden) {
        now.row = std::clamp(cursor.row, 0, kScreenRows - 1);
        now.column = std::clamp(cursor.column, 0, kScreenColumns - 1);
    }
    // Drawing moves the terminal's cursor, so it is put back after every change.
    if (!drawn && !repaint && now == cursor_) return;
    out.setCursor(now.row < 0 ? 0 : now.row, now.column < 0 ? 0 : now.column, now.shape);
    cursor_ = now;
    out.flush();
}

}  // namespace pc::host
