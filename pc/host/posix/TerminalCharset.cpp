/*
 * Fits glyphs and UTF-8 text to what the terminal's locale can encode. choose() sets LC_CTYPE for
 * the whole process and has to run first, since wcrtomb() in encodable() and encode() follows that
 * locale. With utf8_ set, glyphs and text pass unchanged. Otherwise shown() settles on a glyph or
 * a substitute, remembers it in shown_, and encode() turns these answers into the locale's bytes.
 */
#include "pc/host/posix/TerminalCharset.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>

#include "pc/Cp866.h"

namespace pc::host {
namespace {

// What the screens cannot do without: the Cyrillic letters, the box and shade characters, "√".
struct Range {
    int first, last;  // CP866 codes
};
constexpr Range kNeeded[] = {{0x80, 0xF1}, {0xFB, 0xFB}};

// The nearest stand-in for a glyph a single-byte set may lack.
struct Nearest {
    char32_t glyph;
    char32_t instead;
};
constexpr Nearest kNearest[] = {
    {U'↑', U'^'}, {U'↓', U'v'}, {U'←', U'<'}, {U'→', U'>'},      {U'↕', U'|'}, {U'↔', U'-'}, {U'▲', U'^'},
    {U'▼', U'v'}, {U'►', U'>'}, {U'◄', U'<'}, {U'№', U'N'},      {U'Ё', U'Е'}, {U'ё', U'е'}, {U'Є', U'Е'},
    {U'є', U'е'}, {U'Ї', U'I'}, {U'ї', U'i'}, {U'Ў', U'У'},      {U'ў', U'у'}, {U'∙', U'·'}, {U'·', U'.'},
    {U'°', U'o'}, {U'■', U'█'}, {U'¤', U'*'}, {U'\u00A0', U' '}, {U'•', U'·'}, {U'×', U'x'},
};

bool isUtf8(const char* codeset) { return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0; }

}  // namespace

bool TerminalCharset::choose(std::string& error) {
    // Remembered answers hold only for the locale they were worked out under.
    shown_.clear();
    const char* chosen = std::setlocale(LC_CTYPE, "");
    const std::string locale = chosen != nullptr ? chosen : "";
    utf8_ = true;
    if (isUtf8(nl_langinfo(CODESET))) return true;
    if (chosen == nullptr || locale == "C" || locale == "POSIX") {
        // ncursesw draws only what the locale can encode.
        if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "en_US.UTF-8");
        return true;
    }
    // Has to be false before the loop, as encodable() says yes to everything while it is set.
    utf8_ = false;
    for (const Range& range : kNeeded)
        for (int code = range.first; code <= range.last; ++code)
            if (!encodable(kCp866Glyphs[static_cast<std::size_t>(code)])) {
                const char* codeset = nl_langinfo(CODESET);
                error = "кодировка терминала " + locale + " (" + (codeset != nullptr ? codeset : "?") +
                        ") не может показать экран программы: в ней нет букв, рамок или теней экрана; "
                        "нужна UTF-8 или KOI8-R";
                return false;
            }
    return true;
}

bool TerminalCharset::encodable(char32_t glyph) const {
    if (utf8_) return true;
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state) != static_cast<std::size_t>(-1);
}

wchar_t TerminalCharset::shown(char32_t glyph) {
    if (utf8_ || glyph < 0x80) return static_cast<wchar_t>(glyph);
    if (auto known = shown_.find(glyph); known != shown_.end()) return known->second;
    wchar_t result = L'?';
    if (encodable(glyph)) {
        result = static_cast<wchar_t>(glyph);
    } else {
        // A single step, not a chain: without '·' in the set, '∙' ends as '?', though '·' itself
        // becomes '.'.
        for (const Nearest& n : kNearest)
            if (n.glyph == glyph && encodable(n.instead)) result = static_cast<wchar_t>(n.instead);
    }
    shown_.emplace(glyph, result);
    return result;
}

std::string TerminalCharset::encode(std::string_view utf8) {
    if (utf8_) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    // One conversion state for the whole text, so a set with shift sequences stays consistent from
    // character to character.
    std::mbstate_t state{};
    for (std::size_t i = 0; i < utf8.size();) {
        char bytes[MB_LEN_MAX];
        std::size_t n = std::wcrtomb(bytes, shown(decodeUtf8(utf8.data(), utf8.size(), i)), &state);
        if (n == static_cast<std::size_t>(-1)) {
            out += '?';
            // A failed wcrtomb() leaves the state unspecified, so the next character starts from a
            // fresh one.
            state = {};
        } else {
            out.append(bytes, n);
        }
    }
    return out;
}

}  // namespace pc::host
