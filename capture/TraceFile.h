// A --trace file read back (JSON lines of any subcommand, and the monitor's --json output): the
// request and reply frames of each "exchange" and "unanswered" line, at the times it gives them.
// Other lines (statistics, rows, bad frames, noise) are passed over: their frames are in the
// exchanges.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "capture/ByteInput.h"
#include "capture/CaptureRecord.h"

namespace capture {

bool looksLikeTrace(ByteInput& input);

class TraceReader {
public:
    enum class Result { Record, End, Broken };
    explicit TraceReader(ByteInput& input) : input_(input) {}
    Result next(Record& record);
    const std::string& problem() const { return problem_; }
    bool cutShort() const { return cut_; }
    // False for a trace whose lines carry no times (none has yet been read).
    bool timed() const { return timed_; }

private:
    Result line(const std::string& text, long long at);
    ByteInput& input_;
    std::deque<Record> held_;
    std::optional<std::int64_t> base_;  // the writer's start, nanoseconds since the epoch
    bool timed_ = true;
    long long lines_ = 0;
    std::string text_;
    std::string problem_;
    bool cut_ = false;
};

// "2027-01-04T04:11:43.123Z" as milliseconds since the epoch; nullopt when it is not such a time.
std::optional<std::int64_t> parseWallTime(const std::string& text);

}  // namespace capture
