// The Poll and Run modes on the test machine against the simulator: scripted input, the screen read
// cell by cell, and the frames the line carried.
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
#include "modes/Modes.h"
#include "modes/SystemReset.h"
#include "pc/Clock.h"
#include "pc/Cp866.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "screen/Mouse.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"
#include "tests/support/Controllers.h"

namespace pollruntest {

using pc::kMillisecond;
using pc::kSecond;
using pc::Nanoseconds;

using testline::controller;

// A request as the simulator took it in: address, command, number 2.
struct Request {
    std::string address;
    char command;
    std::string number2;
};

// Long enough for a pass to end: an absent controller's turn costs two exchanges of 7 ticks each.
inline constexpr Nanoseconds kStep = 1500 * kMillisecond;

class PollRunRig {
public:
    explicit PollRunRig(std::vector<sim::ControllerConfig> line) {
        zorvad::resetSystemState();
        zorvad::resetModeDispatch();
        zorvad::initControllerTable();
        simulator = std::make_unique<sim::Simulator>(std::move(line));
        simLine = std::make_unique<sim::SimulatorLine>(*simulator);
        pc::attachLine(pc::kCom1, simLine.get());
        simulator->setTrace(
            [this](sim::Simulator::TraceKind kind, sim::Nanoseconds, const std::vector<std::uint8_t>& b) {
                if (kind != sim::Simulator::TraceKind::In || b.size() < 23) return;
                requests.push_back({std::string(b.begin() + 1, b.begin() + 3), static_cast<char>(b[3]),
                                    std::string(b.begin() + 11, b.begin() + 17)});
            });
        m.installMouse();
        zorvad::mouseState = 2;
    }
    ~PollRunRig() {
        pc::attachLine(pc::kCom1, nullptr);
        zorvad::resetSystemState();
    }
    PollRunRig(const PollRunRig&) = delete;
    PollRunRig& operator=(const PollRunRig&) = delete;

    // Script steps, each `delay` after the one before.
    void then(std::function<void()> step, Nanoseconds delay = kStep) {
        time += delay;
        m.at(time, std::move(step));
    }
    void key(char c, Nanoseconds delay = kStep) {
        then([this, c] { m.key(static_cast<std::uint8_t>(c)); }, delay);
    }
    void ext(int scan, Nanoseconds delay = kStep) {
        then([this, scan] { m.extendedKey(static_cast<std::uint8_t>(scan)); }, delay);
    }
    void click(int column, int row, int presses = 1, Nanoseconds delay = kStep) {
        then([=, this] { m.click(column, row, presses); }, delay);
    }
    void wait(Nanoseconds delay) {
        then([] {}, delay);
    }

    // Runs the mode with the port open; its result. Virtual time past `limit` fails the test.
    int run(int controllerNumber, int runFlag, Nanoseconds limit = 1800 * kSecond) {
        int result = -1;
        try {
            m.run(
                [&] {
                    zorvad::hookTimer(1);
                    zorvad::openPort();
                    result = zorvad::pollRunMode(controllerNumber, runFlag);
                    zorvad::closePort();
                    zorvad::hookTimer(0);
                },
                limit);
        } catch (const pc::TimeLimitExceeded&) {
            ADD_FAILURE() << "the mode did not return";
        }
        return result;
    }

    // `count` cells from (row, column) as UTF-8.
    std::string text(int row, int column, int count) const { return m.cellsText(row, column, count); }
    std::uint8_t attribute(int row, int column) const { return m.attribute(row, column); }
    // True when every cell of `utf8` at (row, column) has that character and attribute.
    ::testing::AssertionResult cells(int row, int column, const std::string& utf8, std::uint8_t attr) const {
        const std::string cp866 = pc::utf8ToCp866(utf8);
        for (std::size_t k = 0; k < cp866.size(); ++k) {
            const int c = column + static_cast<int>(k);
            if (m.character(row, c) != static_cast<std::uint8_t>(cp866[k]) || m.attribute(row, c) != attr)
                return ::testing::AssertionFailure()
                       << "row " << row << " column " << c << ": '" << text(row, c, 1) << "' attr " << std::hex
                       << int(m.attribute(row, c)) << ", want '" << utf8 << "' attr " << int(attr) << " in \""
                       << text(row, column, static_cast<int>(k) + 20) << "\"";
        }
        return ::testing::AssertionSuccess();
    }
    // The controller drawn in the selected-row colours, 0 for none, -1 for several.
    int selectedRow(std::uint8_t selectedAttr = 0x0F) const {
        int found = 0;
        for (int n = 1; n <= 16; ++n)
            if (m.attribute(4 + n, 4) == selectedAttr) found = found == 0 ? n : -1;
        return found;
    }
    // The detail window's title without its blanks: "КУ ТРК n".
    std::string detailTitle() const {
        std::string title = text(4, 56, 11);
        const std::size_t end = title.find(" ═");
        return end == std::string::npos ? title : title.substr(0, end);
    }

    int count(char command, const std::string& address = "") const {
        int n = 0;
        for (const Request& r : requests) n += r.command == command && (address.empty() || r.address == address);
        return n;
    }

    pc::TestMachine m;
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<sim::SimulatorLine> simLine;
    std::vector<Request> requests;
    Nanoseconds time = 0;
};

}  // namespace pollruntest
