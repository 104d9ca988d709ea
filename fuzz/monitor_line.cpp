// Any bytes at any times as a line the monitor hears: the cut into frames and the pairing never
// read out of bounds, every byte ends up in exactly one piece, and every event prints.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "cli/monitor/MonitorPairing.h"
#include "cli/record/EventClock.h"
#include "cli/record/EventText.h"
#include "cli/record/Stats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvad::cli;
    // Each input pair: a byte and the gap before it (in 2 ms steps, up to about half a second).
    FrameSplitter splitter(exchangeTimeout());
    ExchangePairer pairer(150 * pc::kMillisecond, exchangeTimeout());
    const EventClock clock;
    Stats stats;
    std::vector<LinePiece> pieces;
    std::vector<MonitorEvent> events;
    pc::Nanoseconds at = 0;
    std::size_t bytes = 0, inPieces = 0;
    auto take = [&] {
        for (const LinePiece& p : pieces) {
            fuzzsupport::require(!p.bytes.empty() && p.first <= p.last);
            fuzzsupport::require(p.bytes.size() <= (p.kind == PieceKind::Noise ? kNoiseRun : zorvad::kFrameSize));
            fuzzsupport::require(p.kind != PieceKind::Frame || p.bytes.size() == zorvad::kFrameSize);
            inPieces += p.bytes.size();
            pairer.piece(p, Direction::Unknown, events);
        }
        pieces.clear();
    };
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        at += static_cast<pc::Nanoseconds>(data[i + 1]) * 2 * pc::kMillisecond;
        splitter.push({data[i], at}, pieces);
        ++bytes;
        take();
    }
    splitter.finish(pieces);
    take();
    pairer.finish(at + pc::kSecond, events);
    fuzzsupport::require(bytes == inPieces);
    for (const MonitorEvent& e : events) {
        stats.event(e);
        fuzzsupport::require(!eventText(e, clock).empty() && !eventJson(e, clock).line().empty());
    }
    fuzzsupport::require(!stats.json().empty() && !stats.table().empty());
    return 0;
}
