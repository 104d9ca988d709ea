// Runtime CP866 <-> UTF-8 conversions.
#include "pc/Cp866.h"

namespace pc {

// Picks the shortest UTF-8 form by range: the lead byte holds the top bits and each following byte
// six more. U+0416 gives 0xC0 | 0x10 and 0x80 | 0x16, the bytes D0 96.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string cp866ToUtf8(std::string_view cp866) {
    std::string out;
    out.reserve(cp866.size() * 2);
    for (char ch : cp866) {
        auto b = static_cast<unsigned char>(ch);
        // Control codes stay control codes on standard output.
        appendUtf8(out, b < 0x80 ? static_cast<char32_t>(b) : kCp866Glyphs[b]);
    }
    return out;
}

std::string utf8ToCp866(std::string_view utf8, char replacement) {
    std::string out;
    out.reserve(utf8.size());
    // decodeUtf8() moves i on by at least one byte, so the loop ends even on malformed input and
    // the output never outgrows the reserve. Malformed bytes become U+FFFD, which has no CP866
    // code and so yields the replacement.
    for (std::size_t i = 0; i < utf8.size();) {
        int b = cp866FromUnicode(decodeUtf8(utf8.data(), utf8.size(), i));
        out += b < 0 ? replacement : static_cast<char>(b);
    }
    return out;
}

}  // namespace pc
