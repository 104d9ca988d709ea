// Named keys and key-binding tables: what a key press means to a screen, as data.
#pragma once

#include <cstddef>

#include "screen/Keyboard.h"

namespace zorvad {

// A key as it arrives: its CP866 code in lastKey, or lastKey 0 and the scan code in lastExtKey.
struct Key {
    int code;  // lastKey; 0 for an extended key
    int scan;  // lastExtKey when code is 0

    constexpr bool operator==(const Key&) const = default;
};

constexpr Key charKey(int code) { return {code, 0}; }
constexpr Key extKey(int scan) { return {0, scan}; }

namespace keys {
inline constexpr Key backspace = charKey(8);
inline constexpr Key tab = charKey(9);
inline constexpr Key enter = charKey(13);
inline constexpr Key esc = charKey(27);
inline constexpr Key space = charKey(32);
inline constexpr Key shiftTab = extKey(15);
inline constexpr Key altX = extKey(45);
inline constexpr Key f1 = extKey(59);
inline constexpr Key f2 = extKey(60);
inline constexpr Key f3 = extKey(61);
inline constexpr Key f4 = extKey(62);
inline constexpr Key f5 = extKey(63);
inline constexpr Key f6 = extKey(64);
inline constexpr Key f7 = extKey(65);
inline constexpr Key f8 = extKey(66);
inline constexpr Key f9 = extKey(67);
inline constexpr Key f10 = extKey(68);
inline constexpr Key home = extKey(71);
inline constexpr Key up = extKey(72);
inline constexpr Key pageUp = extKey(73);
inline constexpr Key left = extKey(75);
inline constexpr Key right = extKey(77);
inline constexpr Key end = extKey(79);
inline constexpr Key down = extKey(80);
inline constexpr Key pageDown = extKey(81);
inline constexpr Key insert = extKey(82);
inline constexpr Key del = extKey(83);
inline constexpr Key altF4 = extKey(107);
inline constexpr Key ctrlLeft = extKey(115);
inline constexpr Key ctrlRight = extKey(116);
}  // namespace keys

// The key last read by readKey.
inline Key lastReadKey() { return lastKey != 0 ? charKey(lastKey) : extKey(lastExtKey); }

// One row of a screen's key table: the key and what it does there.
template <typename Action>
struct KeyBinding {
    Key key;
    Action action;
};

// The action bound to a key, or fallback when the table has none.
template <typename Action, std::size_t N>
constexpr Action lookupKey(const KeyBinding<Action> (&table)[N], Key key, Action fallback) {
    for (const KeyBinding<Action>& b : table)
        if (b.key == key) return b.action;
    return fallback;
}

}  // namespace zorvad
