#include "capture/CaptureRecord.h"

namespace capture {

const char* formatName(Format format) {
    switch (format) {
        case Format::Pcap: return "pcap";
        case Format::Pcapng: return "pcapng";
        case Format::Trace: return "трасса JSON";
        case Format::Log: return "протокол zorvad.log";
    }
    return "";
}

std::vector<std::int64_t> byteTimes(const Record& record, std::int64_t character, std::int64_t fallback) {
    const auto n = static_cast<std::int64_t>(record.bytes.size());
    std::int64_t first = fallback;
    if (record.stamp == Stamp::FirstByte) first = record.at;
    // The last byte at its stamp, each before it a character earlier, as the wire brought them.
    if (record.stamp == Stamp::LastByte) first = record.at - (n > 0 ? n - 1 : 0) * character;
    std::vector<std::int64_t> times(record.bytes.size());
    for (std::int64_t k = 0; k < n; ++k) times[static_cast<std::size_t>(k)] = first + k * character;
    return times;
}

}  // namespace capture
