// The whole program on the test machine against the built-in line, with keys scripted at times.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/Entry.h"
#include "modes/ModeDispatch.h"
#include "modes/SystemReset.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"
#include "tests/support/TempDir.h"

namespace scenario {

class ScenarioTest : public ::testing::Test {
protected:
    coretest::TempDir dir;
    pc::TestMachine m;
    sim::Simulator simulator;  // the built-in line
    sim::SimulatorLine line{simulator};
    pc::Nanoseconds time = 0;

    static constexpr pc::Nanoseconds kStep = 2 * pc::kSecond;

    void SetUp() override {
        zorvad::resetSystemState();
        zorvad::resetModeDispatch();
        pc::attachLine(pc::kCom1, &line);
    }
    void TearDown() override { pc::attachLine(pc::kCom1, nullptr); }

    // Runs `step` `delay` after the previous one.
    void then(std::function<void()> step, pc::Nanoseconds delay = kStep) {
        time += delay;
        m.at(time, std::move(step));
    }
    void key(std::uint8_t c, pc::Nanoseconds delay = kStep) {
        then([this, c] { m.key(c); }, delay);
    }
    void ext(std::uint8_t scan, pc::Nanoseconds delay = kStep) {
        then([this, scan] { m.extendedKey(scan); }, delay);
    }
    std::string text(int row, int column, int count) const { return m.cellsText(row, column, count); }
    int runProgram() {
        const char* argv[] = {"zorvad", nullptr};
        return m.run([&] { zorvad::zorvadMain(1, argv); }, 30 * 60 * pc::kSecond);
    }
};

}  // namespace scenario
