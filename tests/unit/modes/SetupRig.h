// The Setup mode on the test machine: the port opened as at start, scripted keys and presses, the
// screen read back at chosen moments, and the settings file in a directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/SettingsFile.h"
#include "link/StartupChecks.h"
#include "link/TimerHook.h"
#include "modes/Modes.h"
#include "modes/SystemReset.h"
#include "pc/Interrupts.h"
#include "pc/MouseDriver.h"
#include "pc/Registers.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "screen/ColourMap.h"
#include "screen/Keys.h"
#include "screen/Mouse.h"
#include "tests/support/ScreenText.h"
#include "tests/support/SettingsBytes.h"
#include "tests/support/TempDir.h"
#include "tests/unit/link/ScriptedLine.h"

namespace setuptest {

using pc::kMillisecond;
using pc::kSecond;
using pc::Nanoseconds;
using Bytes = std::vector<unsigned char>;

inline Bytes fileBytes(const zorvad::Settings& s) { return testsupport::settingsFileOf(s); }

inline bool operator==(const zorvad::Settings& a, const zorvad::Settings& b) { return fileBytes(a) == fileBytes(b); }

inline std::string describe(const zorvad::Settings& s) {
    return "port " + std::to_string(s.port) + " speed " + std::to_string(s.speedCode) + " ext " +
           std::to_string(s.extensionsEnabled) + " pre " + std::to_string(s.precheckEnabled) + " extra " +
           std::to_string(s.extraCommandsEnabled) + " price " + std::to_string(s.price) + " mono " +
           std::to_string(s.monochrome);
}

using testsupport::trimmed;

class SetupRig {
public:
    SetupRig() {
        zorvad::resetSystemState();
        com2.device = "/dev/ttyS1";
        pc::attachLine(pc::kCom1, &com1);
        pc::attachLine(pc::kCom2, &com2);
    }
    ~SetupRig() {
        pc::attachLine(pc::kCom1, nullptr);
        pc::attachLine(pc::kCom2, nullptr);
        zorvad::resetSystemState();
    }
    SetupRig(const SetupRig&) = delete;
    SetupRig& operator=(const SetupRig&) = delete;

    // Script steps, each `delay` after the one before.
    void then(std::function<void()> step, Nanoseconds delay = 100 * kMillisecond) {
        time += delay;
        m.at(time, std::move(step));
    }
    void pause(Nanoseconds delay) { time += delay; }
    void press(zorvad::Key k) {
        then([this, k] {
            if (k.code != 0)
                m.key(static_cast<std::uint8_t>(k.code));
            else
                m.extendedKey(static_cast<std::uint8_t>(k.scan));
        });
    }
    void press(std::initializer_list<zorvad::Key> list) {
        for (zorvad::Key k : list) press(k);
    }
    void press(const std::vector<zorvad::Key>& list) {
        for (zorvad::Key k : list) press(k);
    }
    void type(const std::string& utf8) {
        then([this, utf8] { m.typeText(utf8); });
    }
    void click(int column, int row, int presses = 1) {
        then([=, this] { m.click(column, row, presses); });
    }
    // UTF-8 text of `count` cells, read when the script gets there.
    void read(std::string& into, int row, int column, int count) {
        then([&into, row, column, count, this] { into = m.cellsText(row, column, count); });
    }
    void readAttribute(int& into, int row, int column) {
        then([&into, row, column, this] { into = m.attribute(row, column); });
    }
    void useMouse(const pc::mouse::DriverConfig& config = {}) {
        m.installMouse(config);
        mouse = true;
    }

    // The checks of the start open the port; then the mode runs `entries` times in a row.
    void runSetup(int entries = 1) {
        m.run(
            [&] {
                zorvad::hookTimer(1);
                ASSERT_EQ(zorvad::startupChecks(), 0);
                if (mouse) {
                    zorvad::mouseState = 2;
                    pc::Registers show;
                    show.ax = 0x0001;  // the cursor shown, as the set-up at start leaves it
                    pc::callService(pc::kVectorMouse, show);
                }
                for (int i = 0; i < entries; ++i) results.push_back(zorvad::setupMode());
                zorvad::hookTimer(0);
            },
            600 * kSecond);
    }

    // The settings and the file as an applying case leaves them.
    void expectApplied(const zorvad::Settings& expected) {
        EXPECT_TRUE(zorvad::settings == expected) << describe(zorvad::settings) << " instead of " << describe(expected);
        EXPECT_EQ(coretest::TempDir::read("zorvad.cfg"), fileBytes(expected));
        EXPECT_EQ(zorvad::settingsLoaded, 1);
    }
    void expectNothingApplied(const zorvad::Settings& before) {
        EXPECT_TRUE(zorvad::settings == before) << describe(zorvad::settings);
        EXPECT_FALSE(coretest::TempDir::exists("zorvad.cfg"));
        EXPECT_EQ(zorvad::settingsLoaded, 0);
    }

    coretest::TempDir dir;
    pc::TestMachine m;
    linktest::ScriptedLine com1, com2;
    std::vector<int> results;
    Nanoseconds time = 0;
    bool mouse = false;
};

}  // namespace setuptest
