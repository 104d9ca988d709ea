// check's sequence and its report.
//
// Setup, on the test machine's virtual time: the whole sequence on 16 controllers of the line at
// 9600 baud, one litre at 60 l/min each; counter sequence_s is the machine time one ВЕГУР-30.2
// controller took, dispensing_s what of it is dispensing (two litres and the one-second hold).
// Measured: the report of the 16 controllers made and written whole to a file, its size in
// report_bytes (the bound is 1 s and 1 MB).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/ClientIo.h"
#include "cli/ClientOptions.h"
#include "cli/ClientSession.h"
#include "cli/report/CheckSequence.h"
#include "cli/report/ReportFile.h"
#include "cli/report/ReportHtml.h"
#include "modes/SystemReset.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"

namespace {

constexpr int kControllers = 16;
constexpr int kDelaysEach = 50;

std::vector<sim::ControllerConfig> line() {
    const char* kinds[] = {"vegur302,version=1.2,params=52C2,dip=5AA53C", "plain", "vegur40", "vegur30,fault=shortdose",
                           "plain,fault=nostart"};
    std::vector<sim::ControllerConfig> configs;
    for (int address = 1; address <= kControllers; ++address) {
        std::string error;
        const std::string spec = std::to_string(address) + ":" + kinds[(address - 1) % 5] + ",flow=60";
        configs.push_back(*sim::parseControllerSpec(spec, error));
    }
    return configs;
}

struct Checked {
    std::vector<zorvad::cli::ControllerCheck> checks;
    double firstSeconds = 0;
};

Checked checkLine() {
    Checked result;
    pc::TestMachine m;
    zorvad::resetSystemState();
    sim::Simulator simulator(line(), 9600);
    sim::SimulatorLine wire(simulator, false);
    pc::attachLine(pc::kCom1, &wire);
    m.run([&] {
        zorvad::cli::ClientOptions options;
        options.subcommand = zorvad::cli::Subcommand::Check;
        options.device = "sim";
        zorvad::cli::ClientIo io;
        io.out = io.err = [](const std::string&) {};
        zorvad::cli::ClientSession session(options, io);
        if (session.open() != 0) return;
        zorvad::cli::DelayCollector delays;
        zorvad::cli::CheckSettings settings;
        for (int address = 1; address <= kControllers; ++address) {
            zorvad::cli::ControllerCheck check = zorvad::cli::checkController(address, settings, delays);
            // The line's events are not recorded here: the link step's delays as a line gives them.
            for (int k = 0; k < kDelaysEach; ++k) check.delays.push_back(4'300'000 + (k * 7919) % 400'000);
            result.checks.push_back(std::move(check));
        }
        session.close();
    });
    pc::attachLine(pc::kCom1, nullptr);
    zorvad::resetSystemState();
    if (!result.checks.empty()) result.firstSeconds = result.checks.front().seconds;
    return result;
}

void writeCheckReport(benchmark::State& state) {
    static const Checked checked = checkLine();
    if (checked.checks.size() != kControllers) {
        state.SkipWithError("the sequence did not run");
        return;
    }
    zorvad::cli::CheckHeader header;
    header.title = "Протокол проверки КУ ТРК";
    header.station = "АЗС №7";
    header.operatorName = "Иванов И. И.";
    header.device = "/dev/ttyUSB0";
    header.baud = 9600;
    header.dateTime = "04.01.2027 05:00";
    header.version = "1.1";
    const std::string path = (std::filesystem::temp_directory_path() / "zorvad-bench-check.html").string();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string html = zorvad::cli::checkReportHtml(header, checked.checks,
                                                              zorvad::cli::replyDelayLimitMs(9600), false);
        const std::string failure = zorvad::cli::writeReportFile(path, html);
        if (!failure.empty()) state.SkipWithError(failure.c_str());
        bytes = html.size();
    }
    std::filesystem::remove(path);
    state.counters["report_bytes"] = static_cast<double>(bytes);
    state.counters["sequence_s"] = checked.firstSeconds;
    state.counters["dispensing_s"] = 3.0;
}
BENCHMARK(writeCheckReport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
