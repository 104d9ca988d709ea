// The test machine: virtual time that jumps to the next event, scripted input, the screen as text.
#include <algorithm>
#include <utility>

#include "pc/Cp866.h"
#include "pc/Keyboard.h"
#include "pc/Schedule.h"
#include "pc/Terminate.h"
#include "pc/TestMachine.h"
#include "pc/Video.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

// Runs a program against a virtual clock, now_, and stands in as the back end of the PC. When the
// pump has nothing due it calls wait, which moves the clock straight to the next event instead of
// sleeping. Scripted input goes directly into the keyboard and mouse driver, or is queued with at
// and after to happen while the program runs. The screen is read back from video memory, by rows
// and columns counted from 1.
constexpr int kCellUnits = 8;  // mouse driver units per text cell

}  // namespace

TestMachine::TestMachine(std::int64_t calendarStart) : calendarStart_(calendarStart) {
    // Installed before the reset, so that reset code asking for backend() reaches this machine.
    installBackend(this);
    resetMachine();
}

TestMachine::~TestMachine() {
    // The reset runs while this object is still installed: a sounding tone is switched off through
    // it, and queued steps are dropped before the test's objects go away.
    resetMachine();
    installBackend(nullptr);
}

int TestMachine::run(const std::function<void()>& program, Nanoseconds limit) {
    // Puts the former limit back however the run ends, also when TimeLimitExceeded passes through
    // to the caller.
    struct LimitScope {
        Nanoseconds& limit;
        Nanoseconds saved;
        ~LimitScope() { limit = saved; }
    } scope{limit_, limit_};
    // The limit counts from the current time; a sum that would overflow becomes INT64_MAX.
    limit_ = limit > INT64_MAX - now_ ? INT64_MAX : now_ + limit;
    try {
        program();
        // Returning from the program ends it as exit code 0 does, standard output included.
        terminate(0);
    } catch (const Terminated& end) {
        return end.exitCode;
    }
}

void TestMachine::advance(Nanoseconds duration) {
    // From time 100, a duration of 50 runs an event at 120 and leaves the clock at 150. A limit
    // set by run still applies, because the pump blocks through wait.
    Nanoseconds end = duration > INT64_MAX - now_ ? INT64_MAX : now_ + duration;
    while (nextEventTime() <= end) detail::pump(true);
    now_ = std::max(now_, end);
    detail::syncClock();
    // Delivers interrupts still pending even when no event was due.
    detail::pump(false);
}

void TestMachine::at(Nanoseconds time, std::function<void()> step) { schedule(time, std::move(step)); }

void TestMachine::after(Nanoseconds delay, std::function<void()> step) { schedule(now_ + delay, std::move(step)); }

void TestMachine::key(std::uint8_t character) { keyboard::pushKey(character, 0); }

void TestMachine::extendedKey(std::uint8_t scanCode) { keyboard::pushKey(0, scanCode); }

void TestMachine::typeText(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        // decodeUtf8 moves i past the character it read; characters without a CP866 code are
        // skipped.
        int code = cp866FromUnicode(decodeUtf8(utf8.data(), utf8.size(), i));
        if (code > 0) key(static_cast<std::uint8_t>(code));
    }
}

void TestMachine::ctrlBreak() { keyboard::ctrlBreak(); }

void TestMachine::installMouse(const mouse::DriverConfig& config) { mouse::installDriver(config); }

// Column 10, row 5 becomes (72, 32), the top left corner of that cell.
void TestMachine::mouseTo(int column, int row) { mouse::moveTo((column - 1) * kCellUnits, (row - 1) * kCellUnits); }

void TestMachine::click(int column, int row, int presses) {
    mouseTo(column, row);
    for (int i = 0; i < presses; ++i) {
        mouse::setButton(0, true);
        // The release matters: setButton counts a press only when the button was up.
        mouse::setButton(0, false);
    }
}

void TestMachine::pressLeft(int column, int row) {
    mouseTo(column, row);
    mouse::setButton(0, true);
}

void TestMachine::releaseLeft() { mouse::setButton(0, false); }

std::uint8_t TestMachine::character(int row, int column) const {
    if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return 0;
    // Each cell is two bytes, the character and then its attribute.
    return videoMemory()[((row - 1) * kScreenColumns + (column - 1)) * 2];
}

std::uint8_t TestMachine::attribute(int row, int column) const {
    if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return 0;
    return videoMemory()[((row - 1) * kScreenColumns + (column - 1)) * 2 + 1];
}

std::string TestMachine::rowText(int row) const {
    std::string text;
    if (row < 1 || row > kScreenRows) return text;
    text.reserve(kScreenColumns);
    for (int column = 1; column <= kScreenColumns; ++column) appendUtf8(text, kCp866Glyphs[character(row, column)]);
    return text;
}

std::string TestMachine::cellsText(int row, int column, int count) const {
    std::string text;
    if (row < 1 || row > kScreenRows) return text;
    // Cells left of the screen still use up the count: column -1 with count 4 gives columns 1 and
    // 2.
    for (int c = std::max(column, 1); c < column + count && c <= kScreenColumns; ++c)
        appendUtf8(text, kCp866Glyphs[character(row, c)]);
    return text;
}

std::string TestMachine::screenText() const {
    std::string text;
    for (int row = 1; row <= kScreenRows; ++row) {
        if (row > 1) text += '\n';
        text += rowText(row);
    }
    return text;
}

void TestMachine::wait(Nanoseconds deadline) {
    // The timer always ticks, so a deadline of "never" means the machine is wedged.
    if (deadline > limit_ || deadline == INT64_MAX) {
        // The clock stops at the limit before the throw: with limit 1000 and deadline 1500 it
        // reads 1000. A deadline equal to the limit is still reached normally.
        now_ = std::max(now_, std::min(deadline, limit_));
        throw TimeLimitExceeded{now_};
    }
    // An overdue deadline must not turn the clock back.
    now_ = std::max(now_, deadline);
}

void TestMachine::present(bool) { ++presents_; }

std::int64_t TestMachine::calendarSeconds() { return calendarStart_ + now_ / kSecond; }

void TestMachine::speaker(bool on, int) {
    // A change of pitch also arrives with on set, so only the step from silence to tone counts as
    // a bell.
    if (on && !toneOn_) ++bells_;
    toneOn_ = on;
}

// Each run ends with one finish: what it wrote replaces the last run's.
void TestMachine::finish(int, std::string_view standardOutputUtf8) { standardOutput_ = standardOutputUtf8; }

}  // namespace pc
