// Bytes from the terminal into DOS keystrokes and mouse events (no terminal access of its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/Clock.h"
#include "pc/host/InputSink.h"
#include "pc/host/KeyTables.h"

namespace pc::host {

// A lone ESC (or the start of a sequence) with nothing after it for this long is settled:
// ESC alone is the Esc key.
inline constexpr Nanoseconds kEscapeDelay = 25 * kMillisecond;

// The screen's size in cells, for mouse reports.
inline constexpr int kMouseColumns = 80;
inline constexpr int kMouseRows = 25;
inline constexpr int kMouseUnitsPerCell = 8;

class InputDecoder {
public:
    explicit InputDecoder(InputSink& sink) : sink_(sink) {}

    // Bytes as read from the terminal at machine time `now`; sequences may be split anywhere.
    void feed(const std::uint8_t* bytes, std::size_t count, Nanoseconds now);
    // When a held-back half sequence must be settled, or INT64_MAX when nothing is held.
    Nanoseconds deadline() const;
    // Settles what is held back once its deadline has passed.
    void expire(Nanoseconds now);
    bool holding() const { return !pending_.empty(); }

private:
    // Each returns the bytes it used, or 0 when the input so far is the start of something
    // longer (never 0 when `settle`).
    std::size_t decodeOne(const std::uint8_t* in, std::size_t size, bool settle);
    std::size_t decodeEscape(const std::uint8_t* in, std::size_t size, bool settle);
    std::size_t decodeCsi(const std::uint8_t* in, std::size_t size, bool settle);
    std::size_t decodeSs3(const std::uint8_t* in, std::size_t size, bool settle);
    std::size_t decodeNonAscii(const std::uint8_t* in, std::size_t size, bool settle);
    void process(bool settle);

    void ascii(std::uint8_t c);
    void codePoint(char32_t c, bool alt);
    void altAscii(std::uint8_t c);
    void extended(ExtendedKey key, Modifier modifier);
    void mouse(int buttons, int column, int row, bool release, bool sgr);

    InputSink& sink_;
    std::vector<std::uint8_t> pending_;
    Nanoseconds lastInput_ = 0;
    unsigned buttonsDown_ = 0;  // bit per driver button
};

}  // namespace pc::host
