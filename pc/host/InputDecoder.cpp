// The terminal input decoder: escape sequences by table, UTF-8 into CP866, xterm mouse reports.
#include "pc/host/InputDecoder.h"

#include <algorithm>
#include <array>

#include "pc/Cp866.h"

namespace pc::host {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
// A sequence that has not ended after this many bytes is garbage.
constexpr std::size_t kMaxSequence = 32;
// Numbers in sequences stop growing here, whatever the input.
constexpr int kNumberLimit = 99999;
// xterm's button numbers (left, middle, right) as the driver numbers them.
constexpr std::array<int, 3> kDriverButtons = {0, 2, 1};
constexpr int kMouseMotion = 32;
constexpr int kMouseWheel = 64;  // and above: wheels and extra buttons

struct Utf8 {
    enum Status { Complete, Incomplete, Invalid } status;
    char32_t c = 0;
    std::size_t length = 0;
};

// One UTF-8 character at in[0]; overlong forms and surrogates are invalid.
Utf8 readUtf8(const std::uint8_t* in, std::size_t size) {
    std::uint8_t b = in[0];
    std::size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0) return {Utf8::Invalid};
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
    char32_t c = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= size) return {Utf8::Incomplete};
        std::uint8_t next = in[k];
        bool ok = k == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
        if (!ok) return {Utf8::Invalid};
        c = (c << 6) | (next & 0x3F);
    }
    return {Utf8::Complete, c, length};
}

// Decimal numbers separated by ';' ("" is a missing number, read as 0).
struct Numbers {
    std::array<int, 4> value{};
    int count = 0;
};

Numbers readNumbers(const std::uint8_t* text, std::size_t length) {
    Numbers numbers;
    if (length == 0) return numbers;
    int current = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i == length || text[i] == ';') {
            if (numbers.count < static_cast<int>(numbers.value.size()))
                numbers.value[static_cast<std::size_t>(numbers.count)] = current;
            ++numbers.count;
            current = 0;
        } else if (text[i] >= '0' && text[i] <= '9') {
            current = std::min(kNumberLimit, current * 10 + (text[i] - '0'));
        }
    }
    return numbers;
}

bool isFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

template <typename Table>
ExtendedKey findFinal(const Table& table, std::uint8_t final) {
    for (const FinalKey& entry : table)
        if (static_cast<std::uint8_t>(entry.final) == final) return entry.key;
    return ExtendedKey::None;
}

}  // namespace

void InputDecoder::feed(const std::uint8_t* bytes, std::size_t count, Nanoseconds now) {
    if (count == 0) return;
    pending_.insert(pending_.end(), bytes, bytes + count);
    lastInput_ = now;
    process(false);
}

Nanoseconds InputDecoder::deadline() const { return pending_.empty() ? INT64_MAX : lastInput_ + kEscapeDelay; }

void InputDecoder::expire(Nanoseconds now) {
    if (!pending_.empty() && now >= deadline()) process(true);
}

void InputDecoder::process(bool settle) {
    std::size_t pos = 0;
    while (pos < pending_.size()) {
        std::size_t used = decodeOne(pending_.data() + pos, pending_.size() - pos, settle);
        if (used == 0) {
            if (!settle) break;
            used = 1;  // settling always makes progress
        }
        pos += used;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
}

std::size_t InputDecoder::decodeOne(const std::uint8_t* in, std::size_t size, bool settle) {
    std::uint8_t b = in[0];
    if (b == kEsc) return decodeEscape(in, size, settle);
    if (b < 0x80) {
        ascii(b);
        return 1;
    }
    return decodeNonAscii(in, size, settle);
}

// Non-ASCII bytes: a UTF-8 character, or a key with the meta bit (Alt) set.
std::size_t InputDecoder::decodeNonAscii(const std::uint8_t* in, std::size_t size, bool settle) {
    Utf8 u = readUtf8(in, size);
    if (u.status == Utf8::Complete) {
        codePoint(u.c, false);
        return u.length;
    }
    if (u.status == Utf8::Incomplete && !settle) return 0;
    altAscii(in[0] & 0x7F);
    return 1;
}

std::size_t InputDecoder::decodeEscape(const std::uint8_t* in, std::size_t size, bool settle) {
    if (size < 2) {
        if (!settle) return 0;
        sink_.key(27, kAsciiScanCodes[27]);
        return 1;
    }
    std::uint8_t next = in[1];
    if (next == '[') return decodeCsi(in, size, settle);
    if (next == 'O') return decodeSs3(in, size, settle);
    if (next >= 0x80) {  // Alt with a UTF-8 character
        Utf8 u = readUtf8(in + 1, size - 1);
        if (u.status == Utf8::Complete) {
            codePoint(u.c, true);
            return 1 + u.length;
        }
        if (u.status == Utf8::Incomplete && !settle) return 0;
        // ESC and a stray byte: Esc, and the byte on its own after it.
        sink_.key(27, kAsciiScanCodes[27]);
        return 1;
    }
    if (next >= 0x20) {
        altAscii(next);
        return 2;
    }
    // ESC before another ESC or a control character is the Esc key on its own.
    sink_.key(27, kAsciiScanCodes[27]);
    return 1;
}

std::size_t InputDecoder::decodeCsi(const std::uint8_t* in, std::size_t size, bool settle) {
    if (size < 3) {
        if (!settle) return 0;
        altAscii('[');
        return 2;
    }
    std::uint8_t c = in[2];
    if (c == '[') {  // the Linux console's F1-F5
        if (size < 4) return settle ? 3 : 0;
        ExtendedKey key = findFinal(kLinuxConsoleKeys, in[3]);
        if (key != ExtendedKey::None) extended(key, Modifier::None);
        return isFinal(in[3]) ? 4 : 3;
    }
    if (c == 'M') {  // X10 mouse report: button, column, row, each + 32
        if (size < 6) return settle ? size : 0;
        mouse(in[3] - 32, in[4] - 32, in[5] - 32, false, false);
        return 6;
    }
    std::size_t i = 2;
    while (i < size && in[i] >= 0x30 && in[i] <= 0x3F) ++i;
    while (i < size && in[i] >= 0x20 && in[i] <= 0x2F) ++i;
    if (i >= size) return settle || size >= kMaxSequence ? size : 0;
    std::uint8_t final = in[i];
    // Broken off by a byte that cannot be in a sequence: drop the part, go on at that byte.
    if (!isFinal(final)) return i;

    const std::uint8_t* params = in + 2;
    std::size_t length = i - 2;
    if (length > 0 && params[0] == '<') {  // SGR mouse report: ESC [ < b ; x ; y M|m
        Numbers n = readNumbers(params + 1, length - 1);
        if ((final == 'M' || final == 'm') && n.count == 3)
            mouse(n.value[0], n.value[1], n.value[2], final == 'm', true);
        return i + 1;
    }
    for (std::size_t k = 0; k < length; ++k)
        if (params[k] != ';' && (params[k] < '0' || params[k] > '9')) return i + 1;  // not a key

    Numbers n = readNumbers(params, length);
    Modifier modifier = n.count > 1 ? modifierFromParameter(n.value[1]) : Modifier::None;
    if (final == '~' || final == '^' || final == '$' || final == '@') {
        // rxvt says the modifier in the final byte.
        if (final == '^' || final == '@') modifier = Modifier::Ctrl;
        if (final == '$') modifier = Modifier::Shift;
        for (const NumberedKey& entry : kTildeKeys)
            if (n.count > 0 && entry.number == n.value[0]) extended(entry.key, modifier);
        return i + 1;
    }
    if (ExtendedKey key = findFinal(kCsiFinalKeys, final); key != ExtendedKey::None) {
        if (n.count == 0 || n.value[0] <= 1) extended(key, modifier);
    } else if (ExtendedKey arrow = findFinal(kRxvtArrowKeys, final); arrow != ExtendedKey::None) {
        if (length == 0) extended(arrow, Modifier::Shift);
    }
    return i + 1;
}

std::size_t InputDecoder::decodeSs3(const std::uint8_t* in, std::size_t size, bool settle) {
    if (size < 3) {
        if (!settle) return 0;
        altAscii('O');
        return 2;
    }
    std::size_t i = 2;
    while (i < size && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';')) ++i;
    if (i >= size) return settle || size >= kMaxSequence ? size : 0;
    std::uint8_t final = in[i];
    Numbers n = readNumbers(in + 2, i - 2);
    Modifier modifier = n.count > 0 ? modifierFromParameter(n.value[static_cast<std::size_t>(std::min(n.count, 4) - 1)])
                                    : Modifier::None;
    if (ExtendedKey key = findFinal(kSs3FinalKeys, final); key != ExtendedKey::None) {
        extended(key, modifier);
        return i + 1;
    }
    if (ExtendedKey arrow = findFinal(kRxvtArrowKeys, final); arrow != ExtendedKey::None) {
        extended(arrow, Modifier::Ctrl);
        return i + 1;
    }
    for (const KeypadKey& entry : kKeypadKeys) {
        if (static_cast<std::uint8_t>(entry.final) == final) {
            ascii(static_cast<std::uint8_t>(entry.character));
            return i + 1;
        }
    }
    if (i == 2) {
        // Alt-O, then a key of its own.
        altAscii('O');
        return 2;
    }
    return isFinal(final) ? i + 1 : i;
}

void InputDecoder::ascii(std::uint8_t c) {
    switch (c) {
        case 0x00: return;  // Ctrl-Space: nothing DOS would deliver as a character
        case 0x03: sink_.ctrlBreak(); return;
        case '\n':
        case '\r': sink_.key(13, kAsciiScanCodes[13]); return;
        case 0x7F:
        case 0x08: sink_.key(8, kAsciiScanCodes[8]); return;
        default: sink_.key(c, kAsciiScanCodes[c & 0x7F]); return;
    }
}

void InputDecoder::altAscii(std::uint8_t c) {
    std::uint8_t scan = kAltScanCodes[c & 0x7F];
    if (scan != 0) sink_.key(0, scan);
}

void InputDecoder::codePoint(char32_t c, bool alt) {
    char latin = latinKeyOf(c);
    if (alt) {
        if (latin != 0) sink_.key(0, kAltScanCodes[static_cast<unsigned char>(latin)]);
        return;
    }
    int code = cp866FromUnicode(c);
    // Only CP866's own characters; its control-code glyphs are not typed keys.
    if (code < 0x80) return;
    sink_.key(static_cast<std::uint8_t>(code), latin != 0 ? kAsciiScanCodes[static_cast<unsigned char>(latin)] : 0);
}

void InputDecoder::extended(ExtendedKey key, Modifier modifier) {
    std::uint8_t scan = scanCodeOf(key, modifier);
    if (scan != 0) sink_.key(0, scan);
}

void InputDecoder::mouse(int buttons, int column, int row, bool release, bool sgr) {
    if (buttons < 0 || buttons >= kMouseWheel) return;
    int x = std::clamp(column, 1, kMouseColumns);
    int y = std::clamp(row, 1, kMouseRows);
    sink_.mouseMove((x - 1) * kMouseUnitsPerCell, (y - 1) * kMouseUnitsPerCell);
    if (buttons & kMouseMotion) return;
    int which = buttons & 3;
    if (which == 3) {
        // X10 says only "released": every button that is down goes up.
        if (sgr) return;
        for (int button = 0; button < 3; ++button) {
            if (buttonsDown_ & (1u << button)) {
                buttonsDown_ &= ~(1u << button);
                sink_.mouseButton(button, false);
            }
        }
        return;
    }
    int button = kDriverButtons[static_cast<std::size_t>(which)];
    unsigned bit = 1u << button;
    if (release) {
        if (buttonsDown_ & bit) {
            buttonsDown_ &= ~bit;
            sink_.mouseButton(button, false);
        }
        return;
    }
    // A press beyond the 80×25 screen is not a press on it.
    if (column < 1 || column > kMouseColumns || row < 1 || row > kMouseRows) return;
    buttonsDown_ |= bit;
    sink_.mouseButton(button, true);
}

}  // namespace pc::host
