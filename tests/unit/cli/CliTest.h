// The client on the test machine, against the in-process simulator on COM1, on virtual time.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Client.h"
#include "cli/ClientOptions.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "modes/SystemReset.h"
#include "pc/Serial.h"
#include "pc/Terminate.h"
#include "pc/TestMachine.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"
#include "tests/support/TempDir.h"
#include "tests/unit/cli/ClientArguments.h"
#include "tests/unit/cli/ClientNames.h"
#include "tests/unit/cli/MiniJson.h"

namespace clitest {

struct ClientRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::string both;  // the two streams in the order written, as one terminal shows them
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
    // Each line of standard output read back as JSON, as --json writes them.
    std::vector<Json> jsonLines() const {
        std::vector<Json> result;
        for (const std::string& text : lines()) result.push_back(parseJson(text));
        return result;
    }
};

class CliTest : public ::testing::Test {
protected:
    coretest::TempDir dir;
    pc::TestMachine tm;
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<sim::SimulatorLine> line;
    bool stderrIsTerminal = false;                   // the client then shows its progress line
    zorvad::cli::BrokerLinkMaker brokerLink;         // the gateway's link, a fake of the test's
    bool noGatewayOnPlatform = false;                // as on Windows
    std::map<std::string, std::string> environment;  // what the client's getenv sees
    // The reader of standard output goes away after this many writes (`| head`); -1 never.
    int writesBeforeReaderGoes = -1;

    void SetUp() override { zorvad::resetSystemState(); }
    void TearDown() override {
        pc::attachLine(pc::kCom1, nullptr);
        zorvad::resetSystemState();
    }

    // The line: the given controllers ("ADDR:KIND,..." as zorvad-sim takes them) at `baud`.
    void controllers(const std::vector<std::string>& kinds, int baud = 9600) {
        std::vector<sim::ControllerConfig> configs;
        for (const std::string& kind : kinds) {
            std::string error;
            auto config = sim::parseControllerSpec(kind, error);
            ASSERT_TRUE(config.has_value()) << kind << ": " << error;
            configs.push_back(*config);
        }
        pc::attachLine(pc::kCom1, nullptr);
        line.reset();
        simulator = std::make_unique<sim::Simulator>(configs, baud);
        line = std::make_unique<sim::SimulatorLine>(*simulator, /*followSpeed=*/false);
        pc::attachLine(pc::kCom1, line.get());
    }

    // The client with `args` (after "zorvad-cli"), until it ends; the options must parse.
    ClientRun client(const std::vector<const char*>& args) {
        ClientRun run;
        zorvad::cli::ClientOptions options;
        auto error = parseArguments(args, options, "sim");
        EXPECT_FALSE(error.has_value()) << *error;
        if (error) return run;
        zorvad::cli::ClientIo io;
        int writes = 0;
        io.out = [&run, &io, &writes, this](const std::string& text) {
            if (writesBeforeReaderGoes >= 0 && writes++ >= writesBeforeReaderGoes) {
                if (!io.outputLost) pc::requestExit(0);
                io.outputLost = true;
                return;
            }
            run.out += text;
            run.both += text;
        };
        io.err = [&run](const std::string& text) {
            run.err += text;
            run.both += text;
        };
        io.progress = stderrIsTerminal;
        io.brokerLink = brokerLink;
        io.noGatewayOnPlatform = noGatewayOnPlatform;
        io.hostname = "station7.example.org";
        io.environment = [this](const char* name) -> const char* {
            auto it = environment.find(name);
            return it == environment.end() ? nullptr : it->second.c_str();
        };
        int code = -1;
        const int machineCode = tm.run([&] { code = zorvad::cli::runClient(options, io); });
        run.exitCode = code >= 0 ? code : machineCode;
        // Whatever the way out, the line and the hooks are let go.
        EXPECT_EQ(zorvad::portOpen, 0);
        EXPECT_FALSE(zorvad::timerHooked());
        return run;
    }
};

}  // namespace clitest
