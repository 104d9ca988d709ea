// The Commands mode's tests: the test machine with the simulator on COM1, the port open and the
// tick hooked, a script of keys and presses at virtual times, and screen and line snapshots.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "modes/ControllerTable.h"
#include "modes/ModeDispatch.h"
#include "modes/SystemReset.h"
#include "pc/Cp866.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "pc/Video.h"
#include "screen/Mouse.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"
#include "tests/support/Controllers.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestKeys.h"

namespace commandstest {

using pc::kMillisecond;
using pc::kSecond;
using pc::Nanoseconds;

using namespace testkeys;

using testline::controller;

// A key as DOS delivers it.
struct Key {
    std::uint8_t character;
    std::uint8_t scan;
};
inline Key ch(std::uint8_t c) { return {c, 0}; }
inline Key ext(int scan) { return {0, static_cast<std::uint8_t>(scan)}; }

// The screen at one moment: characters and attributes.
struct Snapshot {
    std::vector<std::uint8_t> characters, attributes;  // 25 x 80
    bool taken = false;
    static Snapshot of(const pc::TestMachine& m) {
        Snapshot s;
        s.taken = true;
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                s.characters.push_back(m.character(row, column));
                s.attributes.push_back(m.attribute(row, column));
            }
        return s;
    }
    std::uint8_t character(int row, int column) const {
        return characters.at(static_cast<std::size_t>((row - 1) * 80 + column - 1));
    }
    std::uint8_t attribute(int row, int column) const {
        return attributes.at(static_cast<std::size_t>((row - 1) * 80 + column - 1));
    }
    // UTF-8 text of `length` cells from (row, column).
    std::string at(int row, int column, int length) const {
        std::string cp;
        for (int c = column; c < column + length; ++c) cp += static_cast<char>(character(row, c));
        return pc::cp866ToUtf8(cp);
    }
    std::string row(int r) const { return testsupport::trimmed(at(r, 1, 80)); }
};

inline constexpr std::uint8_t attr(int text, int background) {
    return static_cast<std::uint8_t>(text | (background & 7) << 4);
}

class CommandsRig : public ::testing::Test {
protected:
    coretest::TempDir dir;  // the exchange log lands here
    pc::TestMachine m;
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<sim::SimulatorLine> line;
    std::vector<std::vector<std::uint8_t>> requests;  // every request the simulator took in
    Nanoseconds time = 0;

    void SetUp() override {
        zorvad::resetSystemState();
        zorvad::resetModeDispatch();
        zorvad::initControllerTable();
        useLine({controller(1, sim::Kind::Plain), controller(3, sim::Kind::Vegur30, 1),
                 controller(7, sim::Kind::Vegur302)});
    }
    void TearDown() override {
        pc::attachLine(pc::kCom1, nullptr);
        zorvad::resetSystemState();
        zorvad::resetModeDispatch();
    }

    void useLine(std::vector<sim::ControllerConfig> controllers) {
        pc::attachLine(pc::kCom1, nullptr);
        line.reset();
        simulator = std::make_unique<sim::Simulator>(std::move(controllers));
        simulator->setTrace(
            [this](sim::Simulator::TraceKind kind, sim::Nanoseconds, const std::vector<std::uint8_t>& b) {
                if (kind == sim::Simulator::TraceKind::In) requests.push_back(b);
            });
        line = std::make_unique<sim::SimulatorLine>(*simulator);
        pc::attachLine(pc::kCom1, line.get());
    }

    // Script steps, each `delay` after the one before.
    void then(std::function<void()> step, Nanoseconds delay = 300 * kMillisecond) {
        time += delay;
        m.at(time, std::move(step));
    }
    void press(Key key, Nanoseconds delay = 300 * kMillisecond) {
        then(
            [this, key] {
                if (key.character != 0)
                    m.key(key.character);
                else
                    m.extendedKey(key.scan);
            },
            delay);
    }
    void keys(std::initializer_list<Key> list) {
        for (Key k : list) press(k);
    }
    void click(int column, int row, int presses = 1, Nanoseconds delay = 300 * kMillisecond) {
        then([this, column, row, presses] { m.click(column, row, presses); }, delay);
    }
    void snapshot(Snapshot& s, Nanoseconds delay = 300 * kMillisecond) {
        then([this, &s] { s = Snapshot::of(m); }, delay);
    }
    void withMouse() {
        m.installMouse();
        pc::Registers show;
        show.ax = 0x0001;
        pc::callService(pc::kVectorMouse, show);
        zorvad::mouseState = 2;
        m.mouseTo(1, 25);
    }

    // Runs `body` with the tick hooked and COM1 open; the time limit catches a mode that never ends.
    void withPort(const std::function<void()>& body, Nanoseconds limit = 3600 * kSecond) {
        ASSERT_EQ(m.run(
                      [&] {
                          zorvad::hookTimer(1);
                          zorvad::openPort();
                          body();
                          zorvad::closePort();
                          zorvad::hookTimer(0);
                      },
                      limit),
                  0);
    }

    // Command characters of the requests to one address ("00" for the broadcast), in order.
    std::string commandsTo(int address) const {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", address);
        std::string commands;
        for (const auto& r : requests)
            if (r.size() >= 4 && r[1] == hex[0] && r[2] == hex[1]) commands += static_cast<char>(r[3]);
        return commands;
    }
};

}  // namespace commandstest
