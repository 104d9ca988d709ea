// Exchanges a second through the real driver against the in-process simulator, in real time.
//
// The program's own code runs unchanged: the timer tick on INT 1Ch, the 8250 interrupt
// driver with its watchdog, exchange() with a Test ("4") to address 1. The PC runs on a
// real clock with no terminal; the line is sim::SimulatorLine with a 3 ms turnaround.
// Figures: exchanges a second beside the bound the tick sets (a reply is reported at
// the first tick after its last byte), and the process's CPU use while exchanging.
//
// Options besides Google Benchmark's: --seconds=N (the run at each speed, 5 by default).

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <thread>

#include "base/Settings.h"
#include "base/TickCount.h"
#include "bench/BenchMain.h"
#include "link/Exchange.h"
#include "link/Frame.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "modes/SystemReset.h"
#include "pc/Clock.h"
#include "pc/IoPorts.h"
#include "pc/Machine.h"
#include "pc/Serial.h"
#include "pc/host/posix/HostMachine.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"

namespace {

double runSeconds = 5.0;

constexpr double kTickHz = static_cast<double>(pc::kPitHz) / static_cast<double>(pc::kTimerTickDivisor);
constexpr int kTurnaroundMs = 3;

struct CpuClock {
    double seconds() const {
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        const auto at = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        return at(use.ru_utime) + at(use.ru_stime);
    }
};

int speedCodeFor(int baud) {
    switch (baud) {
        case 9600: return 0;
        case 4800: return 1;
        case 2400: return 2;
        default: return 3;
    }
}

// Ticks an exchange needs at best: request and reply (23 characters of 10 bits each way)
// and the turnaround, rounded up to whole ticks.
double tickBound(int baud) {
    double seconds = 2 * 23 * 10.0 / baud + kTurnaroundMs / 1000.0;
    return kTickHz / std::ceil(seconds * kTickHz);
}

void exchangeRate(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    // The host machine itself, as the program runs on it; nothing is drawn, so it never takes
    // a terminal.
    pc::host::HostMachine machine;
    pc::installBackend(&machine);
    pc::resetMachine();
    zorvad::resetSystemState();

    sim::ControllerConfig controller;
    controller.address = 1;
    controller.kind = sim::Kind::Vegur30;
    controller.turnaroundMs = kTurnaroundMs;
    sim::Simulator simulator({controller}, baud);
    sim::SimulatorLine line(simulator);
    pc::attachLine(pc::kCom1, &line);

    zorvad::settings.port = 0;
    zorvad::settings.speedCode = speedCodeFor(baud);
    zorvad::hookTimer(1);
    const int opened = zorvad::openPort();

    long exchanges = 0, failures = 0, ticks = 0;
    double wall = 0, cpu = 0, wakeUps = 0;
    for (auto _ : state) {
        if (opened != 0) {
            state.SkipWithError(("openPort returned " + std::to_string(opened)).c_str());
            break;
        }
        // One exchange first, so that the run starts in step with the tick.
        zorvad::setRequestParams("0000");
        zorvad::exchange(1, '4', 800, 0);
        CpuClock clock;
        const double cpuStart = clock.seconds();
        const auto wakeUpsStart = machine.wakeUps();
        const auto wallStart = std::chrono::steady_clock::now();
        double elapsed = 0;
        while (elapsed < runSeconds) {
            const int tickBefore = zorvad::tickCount;
            zorvad::setRequestParams("0000");
            if (zorvad::exchange(1, '4', 800, 0) == 0) {
                ++exchanges;
            } else {
                ++failures;
            }
            ticks += (zorvad::tickCount - tickBefore + 8191) % 8191;  // the counter wraps 8191 -> 1
            elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        }
        wall = elapsed;
        cpu = clock.seconds() - cpuStart;
        wakeUps = static_cast<double>(machine.wakeUps() - wakeUpsStart);
    }

    zorvad::closePort();
    zorvad::hookTimer(0);
    pc::attachLine(pc::kCom1, nullptr);
    pc::resetMachine();
    pc::installBackend(nullptr);

    if (wall > 0) {
        state.counters["exchanges_per_s"] = static_cast<double>(exchanges) / wall;
        state.counters["tick_bound_per_s"] = tickBound(baud);
        state.counters["of_bound_pct"] = 100.0 * (static_cast<double>(exchanges) / wall) / tickBound(baud);
        state.counters["failures"] = static_cast<double>(failures);
        const auto done = static_cast<double>(exchanges + failures);
        state.counters["ticks_per_exchange"] = done > 0 ? static_cast<double>(ticks) / done : 0;
        state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
        state.counters["wakeups_per_s"] = wakeUps / wall;
    }
}

// What waking up costs on this machine by itself: a process that does nothing but sleep
// until the next deadline, 850 times a second (an exchange a tick with a wake-up for every
// character each way). Read the exchanges' CPU and wake-ups beside it.
void wakeupBaseline(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const auto period = std::chrono::nanoseconds(static_cast<long>(1e9 / rate));
    long wakeups = 0;
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        CpuClock clock;
        const double cpuStart = clock.seconds();
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(runSeconds)) {
            next += period;
            std::this_thread::sleep_until(next);
            ++wakeups;
        }
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu = clock.seconds() - cpuStart;
    }
    state.counters["wakeups_per_s"] = static_cast<double>(wakeups) / wall;
    state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
    state.counters["us_a_wakeup"] = 1e6 * cpu / static_cast<double>(wakeups);
}

BENCHMARK(wakeupBaseline)->ArgName("per_s")->Arg(850)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK(exchangeRate)
    ->ArgName("baud")
    ->Arg(2400)
    ->Arg(4800)
    ->Arg(9600)
    ->Arg(19200)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return benchmain::run(argc, argv, "--seconds=", runSeconds, 5.0); }
