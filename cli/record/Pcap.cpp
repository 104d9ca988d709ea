#include "cli/record/Pcap.h"

#include <cstdint>

#include "capture/PcapFile.h"

namespace zorvad::cli {

bool Pcap::start() { return file_.write(capture::pcapHeader()); }

// Every piece as it completes, whatever the pairing makes of it afterwards: a late reply that the
// master reads as noise is still one packet, so that reading the file back hears the same line.
void Pcap::frame(const LinePiece& piece, Direction direction) {
    const capture::Way way = piece.kind != PieceKind::Frame    ? capture::Way::Unknown
                             : direction == Direction::Request ? capture::Way::Request
                             : direction == Direction::Reply   ? capture::Way::Reply
                                                               : capture::Way::Unknown;
    long long seconds = 0;
    long microseconds = 0;
    clock_.epochAt(piece.last, seconds, microseconds);
    file_.write(capture::pcapPacket(way, piece.bytes, seconds * 1'000'000 + microseconds));
}

}  // namespace zorvad::cli
