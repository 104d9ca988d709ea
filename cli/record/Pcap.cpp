#include "cli/record/Pcap.h"

#include <cstdint>

namespace zorvad::cli {

namespace {

constexpr std::uint32_t kMagic = 0xA1B2C3D4;  // microsecond time stamps
constexpr std::uint16_t kMajor = 2, kMinor = 4;
constexpr std::uint32_t kSnapLength = 65535;

// pcap files are read in the byte order of their magic number: little-endian here, always.
void put32(std::string& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out += static_cast<char>(v >> (8 * k) & 0xFF);
}
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

}  // namespace

bool Pcap::start() {
    std::string header;
    put32(header, kMagic);
    put16(header, kMajor);
    put16(header, kMinor);
    put32(header, 0);  // time zone
    put32(header, 0);  // accuracy
    put32(header, kSnapLength);
    put32(header, kPcapLinkType);
    return file_.write(header);
}

void Pcap::frame(const LinePiece& piece, Direction direction) {
    if (piece.kind != PieceKind::Frame) return;  // the rest comes as events
    packet(direction == Direction::Request ? '>' : direction == Direction::Reply ? '<' : '?', piece.bytes, piece.last);
}

void Pcap::event(const MonitorEvent& e) {
    if (e.type == EventType::Noise || (e.type == EventType::BadFrame && e.fault == FrameFault::CutShort))
        packet('?', e.bytes, e.last);
}

void Pcap::packet(char direction, const std::vector<std::uint8_t>& bytes, pc::Nanoseconds at) {
    long long seconds = 0;
    long microseconds = 0;
    clock_.epochAt(at, seconds, microseconds);
    const auto length = static_cast<std::uint32_t>(bytes.size() + 1);
    std::string record;
    put32(record, static_cast<std::uint32_t>(seconds));
    put32(record, static_cast<std::uint32_t>(microseconds));
    put32(record, length);
    put32(record, length);
    record += direction;
    record.append(bytes.begin(), bytes.end());
    file_.write(record);
}

}  // namespace zorvad::cli
