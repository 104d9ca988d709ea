// The screen toolkit's test fixture: the test machine with the tick counted, helpers to script input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/TickCount.h"
#include "pc/Clock.h"
#include "pc/Cp866.h"
#include "pc/Interrupts.h"
#include "pc/IoPorts.h"
#include "pc/MouseDriver.h"
#include "pc/TestMachine.h"
#include "pc/Video.h"
#include "screen/ColourMap.h"
#include "screen/Keyboard.h"
#include "screen/Mouse.h"
#include "screen/Screen.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TestKeys.h"

namespace screentest {

inline constexpr pc::Nanoseconds kTick = pc::timerTicksTime(1);
inline constexpr pc::Nanoseconds kStep = pc::kMillisecond;

using namespace testkeys;

// A keystroke as DOS delivers it: a character, or 0 and a scan code.
struct Key {
    std::uint8_t character;
    std::uint8_t scan;
};
inline Key ch(char c) { return {static_cast<std::uint8_t>(c), 0}; }
inline Key ext(int scan) { return {0, static_cast<std::uint8_t>(scan)}; }

using testsupport::trimmed;
using testsupport::utf8;

class ScreenTest : public ::testing::Test {
protected:
    pc::TestMachine tm;
    pc::InterruptHandler savedTick_ = nullptr;

    void SetUp() override {
        resetAll();
        savedTick_ = pc::getVector(pc::kVectorUserTick);
        pc::setVector(pc::kVectorUserTick, countingTick);
    }
    void TearDown() override {
        pc::setVector(pc::kVectorUserTick, savedTick_);
        resetAll();
    }

    // The toolkit only counts ticks; the program's own tick handler, with the serial watchdog,
    // belongs to the link above it.
    static void countingTick() { zorvad::countTick(); }

    static void resetAll() {
        zorvad::resetTickCount();
        zorvad::resetColourMap();
        zorvad::resetKeyState();
        zorvad::resetMouseState();
        zorvad::resetScreenState();
    }

    // A driver with its cursor shown, as the start-up leaves it.
    void installMouse(int column = 1, int row = 1) {
        tm.installMouse();
        pc::Registers show;
        show.ax = 0x0001;
        pc::callService(pc::kVectorMouse, show);
        zorvad::mouseState = 2;
        tm.mouseTo(column, row);
    }

    // Runs `program` on the machine; it must return normally.
    void program(const std::function<void()>& body, pc::Nanoseconds limit = 3600 * pc::kSecond) {
        EXPECT_EQ(tm.run(body, limit), 0);
    }

    void press(const Key& key) {
        if (key.character != 0)
            tm.key(key.character);
        else
            tm.extendedKey(key.scan);
    }
    // Delivers a key `delay` from now, while the program waits.
    void pressAfter(pc::Nanoseconds delay, Key key) {
        tm.after(delay, [this, key] { press(key); });
    }

    // Every cell gets a character and colour of its own, so that any stray write shows.
    static void fillPattern() {
        std::uint8_t* video = pc::videoMemory();
        for (int row = 1; row <= pc::kScreenRows; ++row)
            for (int column = 1; column <= pc::kScreenColumns; ++column) {
                std::uint8_t* cell = video + ((row - 1) * pc::kScreenColumns + (column - 1)) * 2;
                cell[0] = patternCharacter(row, column);
                cell[1] = kPatternAttribute;
            }
    }
    static std::uint8_t patternCharacter(int row, int column) {
        return static_cast<std::uint8_t>('a' + (row * 7 + column) % 26);
    }
    static constexpr std::uint8_t kPatternAttribute = 0x5E;

    std::string screenBytes() const {
        const auto* video = pc::videoMemory();
        return std::string(reinterpret_cast<const char*>(video), pc::kScreenBytes);
    }

    // Row text in UTF-8 from `column` on, trailing blanks removed.
    std::string textAt(int row, int column = 1) const { return testsupport::trimmedRow(tm, row, column); }
};

}  // namespace screentest
