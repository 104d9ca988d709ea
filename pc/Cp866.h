// Code page 866: the table to Unicode, and UTF-8 literals turned into CP866 at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// What each CP866 byte looks like on a PC text screen (control codes as their glyphs).
inline constexpr std::array<char32_t, 256> kCp866Glyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

// CP866 byte for a code point, or -1. ASCII (control codes included) maps to itself;
// the glyphs of codes 01h..1Fh and 7Fh map back to those codes.
constexpr int cp866FromUnicode(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    for (int i = 1; i < 256; ++i)
        if (kCp866Glyphs[static_cast<std::size_t>(i)] == c) return i;
    return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed bytes decode as U+FFFD.
constexpr char32_t decodeUtf8(const char* s, std::size_t n, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    ++i;
    if (extra < 0) return 0xFFFD;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 0; k < extra; ++k) {
        if (i >= n || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        ++i;
    }
    return c;
}

template <std::size_t N>
struct Utf8Literal {
    char text[N]{};
    constexpr Utf8Literal(const char (&v)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = v[i];
    }
    constexpr std::size_t codePoints() const {
        std::size_t count = 0;
        for (std::size_t i = 0; i + 1 < N;) {
            decodeUtf8(text, N - 1, i);
            ++count;
        }
        return count;
    }
};

// A NUL-terminated CP866 text made at compile time.
template <std::size_t N>
struct Cp866Text {
    std::array<char, N + 1> bytes{};
    constexpr const char* c_str() const { return bytes.data(); }
    constexpr std::size_t size() const { return N; }
    constexpr operator const char*() const { return bytes.data(); }
    constexpr std::string_view view() const { return {bytes.data(), N}; }
    constexpr char operator[](std::size_t i) const { return bytes[i]; }
};

template <Utf8Literal L>
consteval auto makeCp866() {
    Cp866Text<L.codePoints()> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < sizeof(L.text);) {
        int b = cp866FromUnicode(decodeUtf8(L.text, sizeof(L.text) - 1, i));
        if (b < 0) throw "character has no CP866 code";  // fails the compile
        out.bytes[o++] = static_cast<char>(b);
    }
    return out;
}

// Runtime conversions, for the terminal and standard output.
std::string cp866ToUtf8(std::string_view cp866);
std::string utf8ToCp866(std::string_view utf8, char replacement = '?');
void appendUtf8(std::string& out, char32_t c);

}  // namespace pc

// A CP866 literal that lives for the whole run, for tables of texts.
template <pc::Utf8Literal L>
inline constexpr auto kCp866Literal = pc::makeCp866<L>();

// "Текст"_cp is the CP866 form of a UTF-8 literal, made by the compiler. It names the
// static text, so a pointer taken from it stays valid for the whole run.
#if defined(__clang__) && __clang_major__ < 15
// Clang 14 crashes printing a literal operator with a class-type template parameter in a
// diagnostic note (any std::string made from a literal), so it gets the character-pack form.
namespace pc {
template <char... Chars>
inline constexpr char kLiteralChars[] = {Chars..., '\0'};
}  // namespace pc
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
template <typename Char, Char... Chars>
consteval const auto& operator""_cp() {
    return kCp866Literal<pc::Utf8Literal(pc::kLiteralChars<Chars...>)>;
}
#pragma clang diagnostic pop
#else
template <pc::Utf8Literal L>
consteval const auto& operator""_cp() {
    return kCp866Literal<L>;
}
#endif
