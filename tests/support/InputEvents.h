// What an input decoder hands on, recorded for the host's input tests to compare.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "pc/host/InputSink.h"

namespace pc::host::input_events {

// Records the calls made on an InputSink as plain values, so that a test can compare a whole
// sequence with ==. RecordingSink appends one Event per call in order, and the small builders make
// the expected ones. The meaning of a and b depends on the kind, and unused ones stay 0.
struct Event {
    enum Kind { Key, Break, Move, Button } kind;
    int a = 0, b = 0;
    bool operator==(const Event&) const = default;
};

inline void PrintTo(const Event& e, std::ostream* out) {
    // Indexed by the kind, so the order must follow the enum.
    static const char* kNames[] = {"key", "break", "move", "button"};
    *out << kNames[e.kind] << "(" << e.a << "," << e.b << ")";
}

inline Event key(int character, int scan) { return {Event::Key, character, scan}; }
// An extended key has character 0 and is told apart by its scan code.
inline Event ext(int scan) { return {Event::Key, 0, scan}; }
inline Event button(int which, bool down) { return {Event::Button, which, down ? 1 : 0}; }

class RecordingSink : public InputSink {
public:
    std::vector<Event> events;
    void key(std::uint8_t c, std::uint8_t s) override { events.push_back({Event::Key, c, s}); }
    void ctrlBreak() override { events.push_back({Event::Break}); }
    void mouseMove(int x, int y) override { events.push_back({Event::Move, x, y}); }
    void mouseButton(int b, bool down) override { events.push_back({Event::Button, b, down ? 1 : 0}); }
};

}  // namespace pc::host::input_events
