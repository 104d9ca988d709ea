// The terminal's character set, as its locale names it: UTF-8, or a set of its own that holds
// every letter, box and shade character of the screens (KOI8-R); the few glyphs such a set lacks
// are shown as the nearest character it has.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace pc::host {

class TerminalCharset {
public:
    // Sets the character type from the environment. A locale without a character set of its own
    // (C, POSIX, or one not installed) is taken for UTF-8, as most terminals are. False, with
    // the reason in `error`, when the terminal's set cannot show the screens.
    bool choose(std::string& error);
    bool utf8() const { return utf8_; }
    // The glyph as the terminal can show it: itself, the nearest it has, or "?".
    wchar_t shown(char32_t glyph);
    // UTF-8 text in the terminal's set, each character as `shown` gives it.
    std::string encode(std::string_view utf8);

private:
    bool encodable(char32_t glyph) const;
    bool utf8_ = true;
    std::unordered_map<char32_t, wchar_t> shown_;
};

}  // namespace pc::host
