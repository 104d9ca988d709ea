// The screen's contents for the host: blank or not, and as text.
#include "pc/host/LastScreen.h"

#include "pc/Cp866.h"
#include "pc/Video.h"

namespace pc::host {

bool screenShowsSomething(const std::uint8_t* video) {
    // A cell is a character byte and an attribute byte. A blank still counts when bits 4-6 give it
    // a background; a text colour alone does not.
    for (std::size_t at = 0; at < kScreenBytes; at += 2)
        if ((video[at] != 0x00 && video[at] != 0x20) || (video[at + 1] & 0x70) != 0) return true;
    return false;
}

std::string screenText(const std::uint8_t* video) {
    std::string text;
    std::size_t keep = 0;
    for (int row = 0; row < kScreenRows; ++row) {
        std::string line;
        for (int column = 0; column < kScreenColumns; ++column)
            appendUtf8(line, kCp866Glyphs[video[static_cast<std::size_t>(row * kScreenColumns + column) * 2]]);
        // For an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole line
        // goes.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line;
        // Blank rows between text stay: "A", "", "B" gives a keep of 1 + 2 + 0 + 2 + 1 = 6.
        if (!line.empty()) keep = text.size();
        text += "\r\n";
    }
    if (keep == 0) return {};
    text.resize(keep);
    return text + "\r\n";
}

}  // namespace pc::host
