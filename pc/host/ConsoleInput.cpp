// Console key and mouse records: the scan codes the BIOS gives, from the key tables the terminal
// decoder uses too.
#include "pc/host/ConsoleInput.h"

#include <algorithm>
#include <array>

#include "pc/Cp866.h"
#include "pc/Keyboard.h"
#include "pc/host/InputDecoder.h"
#include "pc/host/KeyTables.h"

namespace pc::host {
namespace {

// The console's virtual-key codes of the keys DOS delivers as 0 and a scan code.
struct VirtualKey {
    std::uint16_t code;
    ExtendedKey key;
};

constexpr VirtualKey kVirtualKeys[] = {
    {0x70, ExtendedKey::F1},   {0x71, ExtendedKey::F2},   {0x72, ExtendedKey::F3},     {0x73, ExtendedKey::F4},
    {0x74, ExtendedKey::F5},   {0x75, ExtendedKey::F6},   {0x76, ExtendedKey::F7},     {0x77, ExtendedKey::F8},
    {0x78, ExtendedKey::F9},   {0x79, ExtendedKey::F10},  {0x24, ExtendedKey::Home},   {0x26, ExtendedKey::Up},
    {0x21, ExtendedKey::PgUp}, {0x25, ExtendedKey::Left}, {0x27, ExtendedKey::Right},  {0x23, ExtendedKey::End},
    {0x28, ExtendedKey::Down}, {0x22, ExtendedKey::PgDn}, {0x2D, ExtendedKey::Insert}, {0x2E, ExtendedKey::Delete},
};

// Keys that type a control character, for consoles whose records carry none for them (Wine's).
struct ControlCharacterKey {
    std::uint16_t code;
    char32_t character;
};

constexpr ControlCharacterKey kControlCharacterKeys[] = {
    {0x08, 0x08},
    {0x09, 0x09},
    {0x0D, 0x0D},
    {0x1B, 0x1B},
};

constexpr std::uint16_t kVirtualTab = 0x09;
constexpr std::uint16_t kVirtualCancel = 0x03;  // Ctrl-Break
// The keyboard's letter and punctuation rows (Q .. /), whose scan code is the Alt key's too.
constexpr std::uint16_t kFirstRowScanCode = 0x10, kLastRowScanCode = 0x35;

Modifier modifierOf(std::uint32_t state) {
    if (state & (kConsoleLeftAlt | kConsoleRightAlt)) return Modifier::Alt;
    if (state & (kConsoleLeftCtrl | kConsoleRightCtrl)) return Modifier::Ctrl;
    if (state & kConsoleShift) return Modifier::Shift;
    return Modifier::None;
}

// AltGr is Right Alt with Left Ctrl: what it types is a character, not an Alt key.
bool altHeld(std::uint32_t state) {
    bool altGr = (state & kConsoleRightAlt) && (state & kConsoleLeftCtrl);
    return (state & (kConsoleLeftAlt | kConsoleRightAlt)) != 0 && !altGr;
}

void oneKey(const ConsoleKey& key, InputSink& sink) {
    if (key.virtualKey == kVirtualCancel) {
        sink.ctrlBreak();
        return;
    }
    for (const VirtualKey& v : kVirtualKeys) {
        if (v.code != key.virtualKey) continue;
        std::uint8_t scan = scanCodeOf(v.key, modifierOf(key.controlState));
        if (scan != 0) sink.key(0, scan);
        return;
    }
    if (key.virtualKey == kVirtualTab && (key.controlState & kConsoleShift) && !altHeld(key.controlState)) {
        sink.key(0, scanCodeOf(ExtendedKey::ShiftTab, Modifier::None));
        return;
    }
    char32_t c = key.character;
    if (c == 0)
        for (const ControlCharacterKey& k : kControlCharacterKeys)
            if (k.code == key.virtualKey) c = k.character;
    if (altHeld(key.controlState)) {
        char latin = c < 0x80 ? static_cast<char>(c) : latinKeyOf(c);
        std::uint8_t scan = kAltScanCodes[static_cast<unsigned char>(latin) & 0x7F];
        // A layout that types nothing with Alt: the key itself says which it is.
        if (scan == 0 && key.scanCode >= kFirstRowScanCode && key.scanCode <= kLastRowScanCode)
            scan = static_cast<std::uint8_t>(key.scanCode);
        if (scan != 0) sink.key(0, scan);
        return;
    }
    if (c == 0) return;  // a shift key alone, or a key that types nothing
    if (c == 0x03) {
        sink.ctrlBreak();
        return;
    }
    if (c < 0x80) {
        std::uint8_t scan = key.scanCode != 0 ? static_cast<std::uint8_t>(key.scanCode) : kAsciiScanCodes[c];
        sink.key(c == 0x7F ? 8 : static_cast<std::uint8_t>(c), scan);
        return;
    }
    int code = cp866FromUnicode(c);
    // Only CP866's own characters; its control-code glyphs are not typed keys.
    if (code < 0x80) return;
    char latin = latinKeyOf(c);
    std::uint8_t scan = key.scanCode != 0 ? static_cast<std::uint8_t>(key.scanCode)
                        : latin != 0      ? kAsciiScanCodes[static_cast<unsigned char>(latin)]
                                          : 0;
    sink.key(static_cast<std::uint8_t>(code), scan);
}

}  // namespace

void decodeConsoleKey(const ConsoleKey& key, InputSink& sink) {
    if (!key.down) return;
    // More repeats than the BIOS buffer holds would only be dropped there.
    int times = std::clamp(key.repeat, 1, keyboard::kBufferKeys);
    for (int i = 0; i < times; ++i) oneKey(key, sink);
}

void ConsoleMouseDecoder::feed(int column, int row, std::uint32_t buttons, std::uint32_t flags, InputSink& sink) {
    if (flags & (kConsoleWheeled | kConsoleHorizontalWheeled)) return;
    bool inside = column >= 0 && column < kMouseColumns && row >= 0 && row < kMouseRows;
    int x = std::clamp(column, 0, kMouseColumns - 1), y = std::clamp(row, 0, kMouseRows - 1);
    sink.mouseMove(x * kMouseUnitsPerCell, y * kMouseUnitsPerCell);
    static constexpr std::array<std::uint32_t, 3> kButtonBits = {kConsoleLeftButton, kConsoleRightButton,
                                                                 kConsoleMiddleButton};
    for (int button = 0; button < 3; ++button) {
        std::uint32_t bit = kButtonBits[static_cast<std::size_t>(button)];
        bool was = (down_ & bit) != 0, is = (buttons & bit) != 0;
        if (was == is) continue;
        // A press beyond the 80×25 screen is not a press on it; a release always counts.
        if (is && !inside) continue;
        down_ = is ? (down_ | bit) : (down_ & ~bit);
        sink.mouseButton(button, is);
    }
}

}  // namespace pc::host
