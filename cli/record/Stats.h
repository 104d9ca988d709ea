// --stats: for each address seen, the requests, their replies and what went wrong, and the
// reply delay's spread; printed at the end as a table or one JSON object.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/LineAddresses.h"
#include "cli/record/MonitorEvent.h"

namespace zorvad::cli {

// Reply delays: a count for each 0.1 ms from 0 to 500 ms (the exchange's time-out is well inside),
// made the first time a delay comes, so memory stays bounded however long the run; the rarer ones
// above that kept exactly, up to kExactAbove; minimum and maximum exact. A negative delay (the
// host's stamps out of order) counts as 0.
class DelaySpread {
public:
    static constexpr pc::Nanoseconds kBucket = pc::kMillisecond / 10;
    static constexpr std::size_t kBuckets = 5000;
    static constexpr std::size_t kExactAbove = 4096;

    void add(pc::Nanoseconds delay);
    long long count() const { return count_; }
    double minimumMs() const { return static_cast<double>(min_) / 1e6; }
    double maximumMs() const { return static_cast<double>(max_) / 1e6; }
    // The nearest-rank quantile: the delay of rank ceil(fraction * count) (at least 1) in the
    // ascending order, to 0.1 ms below it (the start of its 0.1 ms), and never outside min..max,
    // so that min <= median <= p95 <= max.
    double quantileMs(double fraction) const;

private:
    pc::Nanoseconds quantile(double fraction) const;
    std::vector<std::uint32_t> counts_;   // kBuckets once the first delay came
    std::vector<pc::Nanoseconds> above_;  // the delays of 500 ms and more, up to kExactAbove of them
    long long aboveUnkept_ = 0;           // more of them, counted at the maximum
    long long count_ = 0;
    pc::Nanoseconds min_ = 0, max_ = 0;
};

struct AddressStats {
    long long requests = 0;
    long long answered = 0;
    long long unanswered = 0;
    long long framing = 0;   // bad frames: 02h/03h not in place
    long long check = 0;     // ... a wrong check byte
    long long cutShort = 0;  // ... cut short by a pause
    long long otherCommand = 0;
    DelaySpread delay;
};

class Stats : public EventSink {
public:
    void event(const MonitorEvent& event) override;
    // Bytes the host dropped because they came faster than the line carries them; nullopt when
    // the device does not say.
    void setDroppedBytes(std::optional<long long> dropped) { dropped_ = dropped; }
    // False for a line read from a record with no times: no delays are counted.
    void setTimed(bool timed) { timed_ = timed; }

    // The table (UTF-8, with line ends), or one JSON line of type "stats".
    std::string table() const;
    std::string json() const;
    // Index 0..16 the address, kNoAddress frames that name none.
    const AddressStats& of(int address) const { return rows_[indexOf(address)]; }
    long long noiseBytes() const { return noise_; }

private:
    static constexpr std::size_t kNoAddress = kAddressSlots;
    static std::size_t indexOf(int address) { return address < 0 ? kNoAddress : static_cast<std::size_t>(address); }
    AddressStats& row(int address) { return rows_[indexOf(address)]; }
    std::array<AddressStats, kNoAddress + 1> rows_{};
    std::array<bool, kNoAddress + 1> seen_{};
    long long noise_ = 0;
    std::optional<long long> dropped_;
    bool timed_ = true;
};

}  // namespace zorvad::cli
