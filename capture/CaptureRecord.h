// One piece of a recorded line: bytes that passed, which way, and when. What every capture format
// read back comes to, for the monitor to hear again and the simulator to answer from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

// As the pcap packets mark it: '>' the master's request, '<' a controller's reply, '?' neither
// (noise, a frame cut short).
enum class Way : char { Request = '>', Reply = '<', Unknown = '?' };

// Which of the bytes a record's time belongs to: a pcap packet is stamped with its last byte, a
// trace with each frame's first; the exchange log has no times at all.
enum class Stamp { None, FirstByte, LastByte };

struct Record {
    std::vector<std::uint8_t> bytes;
    Way way = Way::Unknown;
    Stamp stamp = Stamp::None;
    std::int64_t at = 0;  // nanoseconds since the epoch, of the byte `stamp` names
};

enum class Format { Pcap, Pcapng, Trace, Log };

// "pcap", "pcapng", "трасса JSON", "протокол zorvad.log".
const char* formatName(Format format);

// One character of 10 bits at `baud`, in nanoseconds, to the microsecond: the files keep times to
// the microsecond, a pcap the last byte's and a trace the first's, and with a whole number of
// microseconds between them a conversion there and back gives every time as it was.
inline std::int64_t characterNs(int baud) {
    const std::int64_t exact = 10'000'000'000LL / (baud > 0 ? baud : 9600);
    return (exact + 500) / 1000 * 1000;
}

// The times of a record's bytes, one character apart, from the one its stamp names; `fallback`
// for the first byte of a record with no time.
std::vector<std::int64_t> byteTimes(const Record& record, std::int64_t characterNs, std::int64_t fallback);

}  // namespace capture
