// A test against one scripted controller on COM1: its Test reply reports `state` with
// `testStatus`, any other command is answered with `commandStatus`, `state` and `commandBody`;
// either may stay silent. The link layer starts and ends at its load-time values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/Frame.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "tests/unit/link/LinkReset.h"
#include "tests/unit/link/ScriptedLine.h"

namespace linktest {

class ScriptedControllerTest : public ::testing::Test {
protected:
    ScriptedLine line;
    pc::TestMachine tm;
    char state = '1';
    char testStatus = '0';
    char commandStatus = '0';
    bool testSilent = false;
    bool commandSilent = false;
    std::string commandBody;  // bytes 5.. of the reply to the command itself

    void SetUp() override {
        resetLinkState();
        pc::attachLine(pc::kCom1, &line);
        line.script = [this](const zorvad::Frame& request) -> std::vector<std::uint8_t> {
            if (request[3] == '4') {
                if (testSilent) return {};
                return replyTo(request, testStatus, state);
            }
            if (commandSilent) return {};
            return replyTo(request, commandStatus, state, commandBody);
        };
    }
    void TearDown() override {
        pc::attachLine(pc::kCom1, nullptr);
        resetLinkState();
    }

    // Runs `body` on the machine with the port open and the timer hooked, as the program sends
    // its commands; the requests seen start afresh. What the machine's run returned.
    int withOpenPort(const std::function<void()>& body) {
        line.requests.clear();
        return tm.run([&] {
            zorvad::hookTimer(1);
            zorvad::openPort();
            body();
            zorvad::closePort();
            zorvad::hookTimer(0);
        });
    }
    // The command characters of the requests, in order.
    std::string commandsSent() const {
        std::string sent;
        for (const zorvad::Frame& f : line.requests) sent += static_cast<char>(f[3]);
        return sent;
    }
};

}  // namespace linktest
