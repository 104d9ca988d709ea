// A soak of the Run mode: an hour of machine time on the test machine against the built-in line,
// with the process's resident memory read every five minutes of it.
//
// The whole mode runs unchanged (poll, probe, doses, starts, resets, the screen in video memory) on
// virtual time, so the hour takes seconds. Counters: resident memory at the first and the last
// sample and its largest rise between samples, the exchanges made, the real time the hour took.
//
// Options besides Google Benchmark's: --minutes=N (machine time, 60 by default).

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "modes/ControllerTable.h"
#include "modes/Modes.h"
#include "modes/SystemReset.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"

namespace {

double soakMinutes = 60.0;

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void runModeSoak(benchmark::State& state) {
    std::vector<long> samples;
    long exchanges = 0, doses = 0;
    int result = -1;
    double realSeconds = 0;
    for (auto _ : state) {
        pc::TestMachine m;
        zorvad::resetSystemState();
        zorvad::initControllerTable();
        sim::Simulator simulator;  // the built-in line
        sim::SimulatorLine line(simulator);
        pc::attachLine(pc::kCom1, &line);
        simulator.setTrace([&](sim::Simulator::TraceKind kind, sim::Nanoseconds, const std::vector<std::uint8_t>& b) {
            if (kind != sim::Simulator::TraceKind::In || b.size() < 4) return;
            ++exchanges;
            doses += b[3] == '1';
        });
        const pc::Nanoseconds hour = static_cast<pc::Nanoseconds>(soakMinutes * 60) * pc::kSecond;
        for (pc::Nanoseconds t = 0; t <= hour; t += 300 * pc::kSecond)
            m.at(t, [&samples] { samples.push_back(residentKb()); });
        m.at(hour + pc::kSecond, [&m] { m.extendedKey(68); });  // F10
        const auto start = std::chrono::steady_clock::now();
        m.run(
            [&] {
                zorvad::hookTimer(1);
                zorvad::openPort();
                result = zorvad::pollRunMode(0, 1);
                zorvad::closePort();
                zorvad::hookTimer(0);
            },
            hour + 60 * pc::kSecond);
        realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        pc::attachLine(pc::kCom1, nullptr);
        zorvad::resetSystemState();
    }
    if (result != 41) state.SkipWithError("the Run mode did not end with F10");
    long largestRise = 0;
    for (std::size_t k = 1; k < samples.size(); ++k) largestRise = std::max(largestRise, samples[k] - samples[k - 1]);
    state.counters["machine_minutes"] = soakMinutes;
    state.counters["real_s"] = realSeconds;
    state.counters["exchanges"] = static_cast<double>(exchanges);
    state.counters["doses_sent"] = static_cast<double>(doses);
    state.counters["rss_first_kb"] = samples.empty() ? 0 : static_cast<double>(samples.front());
    state.counters["rss_last_kb"] = samples.empty() ? 0 : static_cast<double>(samples.back());
    state.counters["rss_largest_rise_kb"] = static_cast<double>(largestRise);
    state.counters["samples"] = static_cast<double>(samples.size());
}

BENCHMARK(runModeSoak)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return benchmain::run(argc, argv, "--minutes=", soakMinutes, 60.0); }
