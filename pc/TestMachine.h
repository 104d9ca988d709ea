// The test machine: the same PC on virtual time, with scripted keys and mouse and a readable screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/Clock.h"
#include "pc/Machine.h"
#include "pc/MouseDriver.h"

namespace pc {

class Line;

// Thrown when virtual time passes the run's limit, so a hung program fails its test.
struct TimeLimitExceeded {
    Nanoseconds at;
};

class TestMachine : public Backend {
public:
    // Resets the PC and installs itself as its back end; the destructor uninstalls it.
    explicit TestMachine(std::int64_t calendarStart = 1'800'000'000);
    ~TestMachine() override;
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    // Runs `program` until it returns (exit code 0) or calls terminate() (its code).
    // Virtual time past `limit` from now throws TimeLimitExceeded.
    int run(const std::function<void()>& program, Nanoseconds limit = 3600 * kSecond);
    // Runs the pump with no program for `duration` of virtual time.
    void advance(Nanoseconds duration);

    // Script steps at virtual times; they run from the pump like any device event.
    void at(Nanoseconds time, std::function<void()> step);
    void after(Nanoseconds delay, std::function<void()> step);

    // Keys as DOS delivers them.
    void key(std::uint8_t character);         // CP866 code
    void extendedKey(std::uint8_t scanCode);  // 0 then the scan code
    void typeText(std::string_view utf8);     // each character as a key
    void ctrlBreak();

    // Mouse: the driver is absent until installed. Positions in text cells, 1-based.
    void installMouse(const mouse::DriverConfig& config = {});
    void mouseTo(int column, int row);
    void click(int column, int row, int presses = 1);  // presses within one poll
    void pressLeft(int column, int row);               // button held down
    void releaseLeft();

    // The screen: row text (UTF-8, 80 columns), one cell's character (CP866) and attribute.
    std::string rowText(int row) const;
    // `count` cells of a row from `column` on (UTF-8), so tests can address columns, not bytes.
    std::string cellsText(int row, int column, int count) const;
    std::string screenText() const;  // 25 rows joined by '\n'
    std::uint8_t character(int row, int column) const;
    std::uint8_t attribute(int row, int column) const;
    int textColourAt(int row, int column) const { return attribute(row, column) & 0x0F; }
    int backgroundAt(int row, int column) const { return (attribute(row, column) >> 4) & 0x07; }

    // What the program wrote to standard output (UTF-8), and its exit code after run().
    const std::string& standardOutput() const { return standardOutput_; }
    int bellCount() const { return bells_; }
    int presentCount() const { return presents_; }

    // Backend.
    Nanoseconds now() override { return now_; }
    void wait(Nanoseconds deadline) override;
    void present(bool force) override;
    std::int64_t calendarSeconds() override;
    void speaker(bool on, int frequency) override;
    void finish(int exitCode, std::string_view standardOutputUtf8) override;

private:
    Nanoseconds now_ = 0;
    Nanoseconds limit_ = INT64_MAX;
    std::int64_t calendarStart_;
    std::string standardOutput_;
    int bells_ = 0;
    int presents_ = 0;
    bool toneOn_ = false;
};

}  // namespace pc
