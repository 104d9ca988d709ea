// The cost of --mqtt-spool on the gateway's thread, per event and per second: an event appended to
// the spool, handed to the link and acknowledged (two records written, compaction now and then),
// and the sync the spool makes once a second. With the scale benchmark's rate of events a gateway
// (bench/mqtt_scale.py: about 2.3 a second, a quarter of the controllers dispensing), the two give
// the spool's share of a core.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/gateway/Spool.h"

namespace {

using zorvad::cli::BrokerMessage;
using zorvad::cli::Spool;

// A spool in a folder of its own, removed afterwards.
struct Folder {
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvad-bench-spool-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
};

BrokerMessage anEvent() {
    // The size of a ВЕГУР controller's event.
    return {"zorvad/station-0042/ttyUSB0/events", std::string(560, 'x'), false};
}

// A spool in a folder of its own; the benchmark is skipped with the reason where it does not open.
struct SpoolAtHand {
    explicit SpoolAtHand(benchmark::State& state) : opening(Spool::open(folder.path + "/gw.spool", 1000)) {
        if (!opening.spool) state.SkipWithError(opening.problem.c_str());
    }
    Folder folder;
    Spool::Opening opening;
};

// An event's whole way: kept, handed to the broker, confirmed.
void passThrough(Spool& spool, const BrokerMessage& event) {
    spool.add(event);
    spool.handed();
    spool.confirm();
}

void SpoolEventAcknowledged(benchmark::State& state) {
    SpoolAtHand at(state);
    if (!at.opening.spool) return;
    Spool& spool = *at.opening.spool;
    const BrokerMessage event = anEvent();
    for (auto _ : state) passThrough(spool, event);
}
BENCHMARK(SpoolEventAcknowledged);

void SpoolSyncOfASecond(benchmark::State& state) {
    SpoolAtHand at(state);
    if (!at.opening.spool) return;
    Spool& spool = *at.opening.spool;
    const BrokerMessage event = anEvent();
    for (auto _ : state) {
        // A second's worth at the benchmark's load, then the sync.
        state.PauseTiming();
        for (int k = 0; k < 3; ++k) passThrough(spool, event);
        state.ResumeTiming();
        spool.sync();
    }
}
BENCHMARK(SpoolSyncOfASecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
