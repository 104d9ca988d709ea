// Terminal keys and the DOS keystrokes they become: scan codes, escape sequences, keyboard layouts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc::host {

// Keys that DOS delivers as 0 and a scan code.
enum class ExtendedKey : std::uint8_t {
    None,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    Home,
    Up,
    PgUp,
    Left,
    Right,
    End,
    Down,
    PgDn,
    Insert,
    Delete,
    ShiftTab,
};

enum class Modifier : std::uint8_t { None, Shift, Ctrl, Alt };

// The BIOS scan codes of one extended key, alone and with each shift key.
struct ScanCodes {
    std::uint8_t plain, shift, ctrl, alt;
};

inline constexpr std::array<ScanCodes, 22> kExtendedScanCodes = {{
    {0, 0, 0, 0},        // None
    {59, 84, 94, 104},   // F1
    {60, 85, 95, 105},   // F2
    {61, 86, 96, 106},   // F3
    {62, 87, 97, 107},   // F4
    {63, 88, 98, 108},   // F5
    {64, 89, 99, 109},   // F6
    {65, 90, 100, 110},  // F7
    {66, 91, 101, 111},  // F8
    {67, 92, 102, 112},  // F9
    {68, 93, 103, 113},  // F10
    {71, 71, 119, 151},  // Home
    {72, 72, 141, 152},  // Up
    {73, 73, 132, 153},  // PgUp
    {75, 75, 115, 155},  // Left
    {77, 77, 116, 157},  // Right
    {79, 79, 117, 159},  // End
    {80, 80, 145, 154},  // Down
    {81, 81, 118, 161},  // PgDn
    {82, 82, 146, 162},  // Insert
    {83, 83, 147, 163},  // Delete
    {15, 15, 15, 15},    // Shift-Tab
}};

constexpr std::uint8_t scanCodeOf(ExtendedKey key, Modifier modifier) {
    const ScanCodes& codes = kExtendedScanCodes[static_cast<std::size_t>(key)];
    switch (modifier) {
        case Modifier::Shift: return codes.shift;
        case Modifier::Ctrl: return codes.ctrl;
        case Modifier::Alt: return codes.alt;
        default: return codes.plain;
    }
}

// xterm's modifier parameter (1 + bits: 1 Shift, 2 Alt, 4 Ctrl); Alt wins over Ctrl over Shift,
// as the BIOS reports them.
constexpr Modifier modifierFromParameter(int parameter) {
    int bits = parameter - 1;
    if (bits <= 0) return Modifier::None;
    if (bits & 2) return Modifier::Alt;
    if (bits & 4) return Modifier::Ctrl;
    if (bits & 1) return Modifier::Shift;
    return Modifier::None;
}

// A key named by the final byte of a sequence.
struct FinalKey {
    char final;
    ExtendedKey key;
};

// ESC [ final, and ESC [ 1 ; modifier final (xterm, vt100 cursor keys, xterm F1-F4 with modifiers).
inline constexpr FinalKey kCsiFinalKeys[] = {
    {'A', ExtendedKey::Up},   {'B', ExtendedKey::Down}, {'C', ExtendedKey::Right},    {'D', ExtendedKey::Left},
    {'H', ExtendedKey::Home}, {'F', ExtendedKey::End},  {'P', ExtendedKey::F1},       {'Q', ExtendedKey::F2},
    {'R', ExtendedKey::F3},   {'S', ExtendedKey::F4},   {'Z', ExtendedKey::ShiftTab},
};

// ESC O final: application cursor keys and xterm's F1-F4.
inline constexpr FinalKey kSs3FinalKeys[] = {
    {'A', ExtendedKey::Up},   {'B', ExtendedKey::Down}, {'C', ExtendedKey::Right}, {'D', ExtendedKey::Left},
    {'H', ExtendedKey::Home}, {'F', ExtendedKey::End},  {'P', ExtendedKey::F1},    {'Q', ExtendedKey::F2},
    {'R', ExtendedKey::F3},   {'S', ExtendedKey::F4},
};

// rxvt: ESC [ a..d are Shift with an arrow, ESC O a..d Ctrl with an arrow.
inline constexpr FinalKey kRxvtArrowKeys[] = {
    {'a', ExtendedKey::Up},
    {'b', ExtendedKey::Down},
    {'c', ExtendedKey::Right},
    {'d', ExtendedKey::Left},
};

// The Linux console's F1-F5: ESC [ [ A..E.
inline constexpr FinalKey kLinuxConsoleKeys[] = {
    {'A', ExtendedKey::F1}, {'B', ExtendedKey::F2}, {'C', ExtendedKey::F3},
    {'D', ExtendedKey::F4}, {'E', ExtendedKey::F5},
};

// ESC [ number ~ (vt220, xterm, the Linux console, rxvt).
struct NumberedKey {
    int number;
    ExtendedKey key;
};

inline constexpr NumberedKey kTildeKeys[] = {
    {1, ExtendedKey::Home}, {2, ExtendedKey::Insert}, {3, ExtendedKey::Delete}, {4, ExtendedKey::End},
    {5, ExtendedKey::PgUp}, {6, ExtendedKey::PgDn},   {7, ExtendedKey::Home},   {8, ExtendedKey::End},
    {11, ExtendedKey::F1},  {12, ExtendedKey::F2},    {13, ExtendedKey::F3},    {14, ExtendedKey::F4},
    {15, ExtendedKey::F5},  {17, ExtendedKey::F6},    {18, ExtendedKey::F7},    {19, ExtendedKey::F8},
    {20, ExtendedKey::F9},  {21, ExtendedKey::F10},
};

// Keys of the application keypad that type a character (ESC O final).
struct KeypadKey {
    char final;
    char character;
};

inline constexpr KeypadKey kKeypadKeys[] = {
    {'M', '\r'}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'}, {'o', '/'}, {'X', '='}, {'p', '0'},
    {'q', '1'},  {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// The US keyboard: which physical key (scan code) types each ASCII character.
struct KeyRow {
    std::string_view characters;
    std::uint8_t firstScanCode;
};

inline constexpr KeyRow kKeyboardRows[] = {
    {"1234567890-=", 2},
    {"!@#$%^&*()_+", 2},
    {"qwertyuiop[]", 16},
    {"QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", 30},
    {"ASDFGHJKL:\"~", 30},
    {"\\", 43},
    {"|", 43},
    {"zxcvbnm,./", 44},
    {"ZXCVBNM<>?", 44},
    {" ", 57},
};

constexpr std::array<std::uint8_t, 128> makeAsciiScanCodes() {
    std::array<std::uint8_t, 128> codes{};
    for (const KeyRow& row : kKeyboardRows)
        for (std::size_t i = 0; i < row.characters.size(); ++i)
            codes[static_cast<unsigned char>(row.characters[i])] = static_cast<std::uint8_t>(row.firstScanCode + i);
    // Control characters come from Ctrl with a letter or a few other keys.
    for (int c = 1; c <= 26; ++c) codes[static_cast<std::size_t>(c)] = codes[static_cast<std::size_t>('a' + c - 1)];
    codes[0x08] = 14;  // Backspace
    codes[0x09] = 15;  // Tab
    codes[0x0D] = 28;  // Enter
    codes[0x1B] = 1;   // Esc
    codes[0x1C] = 43;  // Ctrl-backslash
    codes[0x1D] = 27;  // Ctrl-]
    codes[0x1E] = 7;   // Ctrl-6
    codes[0x1F] = 12;  // Ctrl-minus
    codes[0x7F] = 14;
    return codes;
}

inline constexpr std::array<std::uint8_t, 128> kAsciiScanCodes = makeAsciiScanCodes();

// Alt with a key: the key's scan code, except the digit row, which has codes of its own.
constexpr std::array<std::uint8_t, 128> makeAltScanCodes() {
    std::array<std::uint8_t, 128> codes{};
    for (int c = 0x21; c < 0x7F; ++c) codes[static_cast<std::size_t>(c)] = kAsciiScanCodes[static_cast<std::size_t>(c)];
    // Alt-1 .. Alt-0, Alt-minus, Alt-equals: 120..131, shifted or not.
    for (std::string_view row : {std::string_view("1234567890-="), std::string_view("!@#$%^&*()_+")})
        for (std::size_t i = 0; i < row.size(); ++i)
            codes[static_cast<unsigned char>(row[i])] = static_cast<std::uint8_t>(120 + i);
    codes[0x7F] = 14;  // Alt-Backspace
    return codes;
}

inline constexpr std::array<std::uint8_t, 128> kAltScanCodes = makeAltScanCodes();

// The Russian layout: each Cyrillic letter and the Latin key it sits on.
struct CyrillicKey {
    char32_t lower, upper;
    char latin;
};

inline constexpr CyrillicKey kRussianLayout[] = {
    {U'й', U'Й', 'q'}, {U'ц', U'Ц', 'w'}, {U'у', U'У', 'e'}, {U'к', U'К', 'r'}, {U'е', U'Е', 't'},  {U'н', U'Н', 'y'},
    {U'г', U'Г', 'u'}, {U'ш', U'Ш', 'i'}, {U'щ', U'Щ', 'o'}, {U'з', U'З', 'p'}, {U'х', U'Х', '['},  {U'ъ', U'Ъ', ']'},
    {U'ф', U'Ф', 'a'}, {U'ы', U'Ы', 's'}, {U'в', U'В', 'd'}, {U'а', U'А', 'f'}, {U'п', U'П', 'g'},  {U'р', U'Р', 'h'},
    {U'о', U'О', 'j'}, {U'л', U'Л', 'k'}, {U'д', U'Д', 'l'}, {U'ж', U'Ж', ';'}, {U'э', U'Э', '\''}, {U'я', U'Я', 'z'},
    {U'ч', U'Ч', 'x'}, {U'с', U'С', 'c'}, {U'м', U'М', 'v'}, {U'и', U'И', 'b'}, {U'т', U'Т', 'n'},  {U'ь', U'Ь', 'm'},
    {U'б', U'Б', ','}, {U'ю', U'Ю', '.'}, {U'ё', U'Ё', '`'},
};

// The Latin key under a Cyrillic letter, or 0.
constexpr char latinKeyOf(char32_t letter) {
    for (const CyrillicKey& key : kRussianLayout)
        if (key.lower == letter || key.upper == letter) return key.latin;
    return 0;
}

}  // namespace pc::host
