// Console input records into DOS keystrokes and mouse events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/host/ConsoleInput.h"
#include "tests/support/InputEvents.h"

namespace pc::host {
namespace {

using namespace pc::host::input_events;

// Feeds hand-made console records to the decoders and compares the whole list of events a
// RecordingSink collected, so order counts and an empty list means the record must yield nothing.
// Key records are decoded one by one, while a case's mouse records run in sequence through one
// ConsoleMouseDecoder, because a press or release shows only against the buttons held before.
constexpr std::uint32_t kAlt = kConsoleLeftAlt, kCtrl = kConsoleLeftCtrl, kShift = kConsoleShift;
// Windows reports AltGr as right Alt with left Ctrl, so this pair must type its character and not
// act as Ctrl or Alt.
constexpr std::uint32_t kAltGr = kConsoleRightAlt | kConsoleLeftCtrl;

struct KeyCase {
    const char* name;
    // In order: virtual key, scan code, character, modifiers, then key down and repeat count,
    // which most rows leave at their defaults.
    ConsoleKey record;
    std::vector<Event> expected;
};


// Shift, Ctrl and Alt move a function key to another extended code: F1 is 0x3B, Shift-F1 is 84.
// Alt with a letter goes by scan code, so x and ч on one key both give 0x2D. Typed characters come
// out in CP866, and one with no place there is dropped. A repeat count of 1000 stops at 15, the
// most keystrokes the BIOS buffer holds.
TEST(ConsoleInput, KeyRecordsBecomeBiosKeystrokes) {
    const KeyCase cases[] = {
        {"F1", {0x70, 0x3B, 0, 0}, {ext(0x3B)}},
        {"F10", {0x79, 0x44, 0, 0}, {ext(0x44)}},
        {"Shift-F1", {0x70, 0x3B, 0, kShift}, {ext(84)}},
        {"Alt-F4", {0x73, 0x3E, 0, kAlt}, {ext(107)}},
        {"Ctrl-F9", {0x78, 0x43, 0, kCtrl}, {ext(102)}},
        {"Up", {0x26, 0x48, 0, 0}, {ext(0x48)}},
        {"Ctrl-Left", {0x25, 0x4B, 0, kCtrl}, {ext(115)}},
        {"Ctrl-Right", {0x27, 0x4D, 0, kCtrl}, {ext(116)}},
        {"Delete", {0x2E, 0x53, 0, 0}, {ext(0x53)}},
        {"PgDn", {0x22, 0x51, 0, 0}, {ext(0x51)}},
        {"Shift-Tab", {0x09, 0x0F, U'\t', kShift}, {ext(15)}},
        {"Tab", {0x09, 0x0F, U'\t', 0}, {key(9, 0x0F)}},
        {"Enter", {0x0D, 0x1C, U'\r', 0}, {key(13, 0x1C)}},
        {"Esc", {0x1B, 0x01, 0x1B, 0}, {key(27, 0x01)}},
        {"Esc with no character in the record", {0x1B, 0x01, 0, 0}, {key(27, 0x01)}},
        {"Enter with no character in the record", {0x0D, 0x1C, 0, 0}, {key(13, 0x1C)}},
        {"Backspace", {0x08, 0x0E, 0x08, 0}, {key(8, 0x0E)}},
        {"letter", {0x41, 0x1E, U'a', 0}, {key('a', 0x1E)}},
        {"digit", {0x31, 0x02, U'1', 0}, {key('1', 0x02)}},
        {"Ctrl-A", {0x41, 0x1E, 0x01, kCtrl}, {key(1, 0x1E)}},
        {"Alt-X", {0x58, 0x2D, U'x', kAlt}, {ext(0x2D)}},
        {"Alt-1", {0x31, 0x02, U'1', kAlt}, {ext(120)}},
        {"Alt with a Cyrillic letter", {0x58, 0x2D, U'ч', kAlt}, {ext(0x2D)}},
        {"Alt with a key that types nothing", {0x50, 0x19, 0, kAlt}, {ext(0x19)}},
        {"Cyrillic lower", {0x46, 0x21, U'а', 0}, {key(0xA0, 0x21)}},
        {"Cyrillic upper", {0xDB, 0x1A, U'Х', kShift}, {key(0x95, 0x1A)}},
        {"Cyrillic yo", {0xC0, 0x29, U'ё', 0}, {key(0xF1, 0x29)}},
        {"AltGr types its character", {0x51, 0x10, U'@', kAltGr}, {key('@', 0x10)}},
        {"Ctrl-C", {0x43, 0x2E, 0x03, kCtrl}, {{Event::Break}}},
        {"Ctrl-Break", {0x03, 0x46, 0, kCtrl}, {{Event::Break}}},
        {"shift key alone", {0x10, 0x2A, 0, kShift}, {}},
        {"F11 is no DOS key", {0x7A, 0x57, 0, 0}, {}},
        {"no CP866 glyph", {0x41, 0x1E, U'€', 0}, {}},
        {"key up", {0x70, 0x3B, 0, 0, false}, {}},
        {"repeat", {0x41, 0x1E, U'z', 0, true, 3}, {key('z', 0x1E), key('z', 0x1E), key('z', 0x1E)}},
        {"repeat bounded by the BIOS buffer",
         {0x41, 0x1E, U'z', 0, true, 1000},
         std::vector<Event>(15, key('z', 0x1E))},
    };
    for (const KeyCase& c : cases) {
        RecordingSink sink;
        decodeConsoleKey(c.record, sink);
        EXPECT_EQ(sink.events, c.expected) << c.name;
    }
}

// The mouse driver counts 8 units to a text cell, so column 79, row 24 is expected at 632, 192.
Event move(int column, int row) { return {Event::Move, column * 8, row * 8}; }

struct MouseRecord {
    int column, row;
    // Buttons holds all that are down at that moment, not the change.
    std::uint32_t buttons, flags;
};

struct MouseCase {
    const char* name;
    std::vector<MouseRecord> records;
    std::vector<Event> expected;
};

// Positions are clamped to 80x25, so 90, 30 becomes 79, 24. A press out there is held back until
// the pointer returns with the button still down, here at 5, 5; a release is reported wherever it
// happens.
TEST(ConsoleInput, MouseRecordsBecomeDriverEvents) {
    const MouseCase cases[] = {
        {"left click",
         {{3, 4, kConsoleLeftButton, 0}, {3, 4, 0, 0}},
         {move(3, 4), button(0, true), move(3, 4), button(0, false)}},
        {"right and middle",
         {{0, 0, kConsoleRightButton | kConsoleMiddleButton, 0}},
         {move(0, 0), button(1, true), button(2, true)}},
        {"a move holds the button",
         {{1, 1, kConsoleLeftButton, 0}, {2, 1, kConsoleLeftButton, 1}},
         {move(1, 1), button(0, true), move(2, 1)}},
        {"press beyond the screen is none, release beyond it is one",
         {{90, 30, kConsoleLeftButton, 0}, {5, 5, kConsoleLeftButton, 1}, {79, 40, 0, 0}},
         {move(79, 24), move(5, 5), button(0, true), move(79, 24), button(0, false)}},
        {"wheel", {{1, 1, 0x00780000, kConsoleWheeled}}, {}},
    };
    for (const MouseCase& c : cases) {
        RecordingSink sink;
        // Fresh for each case, as some cases end with a button still down.
        ConsoleMouseDecoder decoder;
        for (const MouseRecord& r : c.records) decoder.feed(r.column, r.row, r.buttons, r.flags, sink);
        EXPECT_EQ(sink.events, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace pc::host
