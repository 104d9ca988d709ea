// The pcap and pcapng files of the line: link type DLT_USER0 (147), one packet a frame, noise run
// or frame cut short, each a direction byte ('>', '<', '?') and the bytes, stamped with the time
// of its last byte. The writer's records, and a reader for both file kinds and both byte orders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/ByteInput.h"
#include "capture/CaptureRecord.h"

namespace capture {

inline constexpr std::uint32_t kLinkType = 147;

// The classic file's header (microsecond stamps, little-endian) and one packet record.
std::string pcapHeader();
std::string pcapPacket(Way way, const std::vector<std::uint8_t>& bytes, std::int64_t epochMicroseconds);

// "USER0", "ETHERNET": the name of a link type, or "" for one we do not name.
std::string linkTypeName(std::uint32_t linkType);

// True when the input starts as a pcap or a pcapng file does.
bool looksLikePcap(ByteInput& input);

class PcapReader {
public:
    enum class Result { Record, End, Broken };
    explicit PcapReader(ByteInput& input) : input_(input) {}
    // Reads the file header; false with problem() when the file is not one of ours.
    bool start();
    Result next(Record& record);
    Format format() const { return ng_ ? Format::Pcapng : Format::Pcap; }
    // The line's speed, where a pcapng interface says it (if_speed).
    std::optional<int> baud() const { return baud_; }
    const std::string& problem() const { return problem_; }
    // Broken because the file ends inside a record (a writer that died), not because it is wrong.
    bool cutShort() const { return cut_; }

private:
    struct Interface {
        std::int64_t unitsPerSecond = 1'000'000;
        bool powerOfTwo = false;
        int exponent = 6;
    };
    Result classic(Record& record);
    Result block(Record& record);
    bool section(const std::string& head);
    bool interface(const std::string& body);
    Result packet(const std::string& data, std::int64_t at, Record& record);
    Result broken(const std::string& what, long long offset);
    Result cut(long long offset);
    std::uint32_t u32(const std::string& s, std::size_t at) const;
    std::uint16_t u16(const std::string& s, std::size_t at) const;
    std::int64_t toNanoseconds(const Interface& i, std::uint64_t units) const;

    ByteInput& input_;
    bool ng_ = false;
    bool bigEndian_ = false;
    bool nanoseconds_ = false;
    std::vector<Interface> interfaces_;
    std::int64_t lastAt_ = 0;
    long long packets_ = 0;
    std::optional<int> baud_;
    std::string problem_;
    bool cut_ = false;
};

}  // namespace capture
