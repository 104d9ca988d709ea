// Fuzzes the capture readers (pcap, pcapng, traces, the exchange log) and the replay table built
// on them with arbitrary file contents.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/CaptureReader.h"
#include "fuzz/FuzzSupport.h"
#include "sim/Replay.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto reader = capture::CaptureReader::fromBytes(bytes, error);
    require(reader != nullptr || !error.empty());
    if (reader) {
        capture::Record record;
        std::size_t total = 0;
        for (;;) {
            const auto result = reader->next(record);
            if (result != capture::CaptureReader::Result::Record) {
                require(result == capture::CaptureReader::Result::End || !reader->problem().empty());
                break;
            }
            total += record.bytes.size();
            // A record never holds more than the file had.
            require(total <= size);
            const auto times = capture::byteTimes(record, capture::characterNs(9600), 0);
            require(times.size() == record.bytes.size());
        }
        require(reader->offset() <= static_cast<long long>(size));
    }
    sim::ReplayTable table;
    if (!table.loadBytes(bytes, 9600)) {
        sim::Frame request{};
        for (const auto& e : table.recorded()) {
            // Every request heard is answered from one of the same address, command and numbers.
            const sim::RecordedExchange* chosen = table.choose(e.request);
            require(chosen != nullptr || e.lost);
            if (chosen == nullptr) continue;
            require(std::equal(e.request.begin() + 1, e.request.begin() + 17, chosen->request.begin() + 1));
            require(chosen->delay >= 0 && !chosen->lost);
        }
        require(table.choose(request) == nullptr || table.exchanges() > 0);
    }
    return 0;
}
