// The exchange log "zorvad.log" read back: a line a frame, "> " the request, "< " the reply, each
// byte in lower-case hexadecimal followed by ", ", CR LF. It has no times.
#pragma once

#include <string>

#include "capture/ByteInput.h"
#include "capture/CaptureRecord.h"

namespace capture {

bool looksLikeLog(ByteInput& input);

class LogReader {
public:
    enum class Result { Record, End, Broken };
    explicit LogReader(ByteInput& input) : input_(input) {}
    Result next(Record& record);
    const std::string& problem() const { return problem_; }
    bool cutShort() const { return cut_; }

private:
    ByteInput& input_;
    long long lines_ = 0;
    std::string line_;
    std::string problem_;
    bool cut_ = false;
};

// The bytes of a log line's hexadecimal part ("1, 30, 3a, "); false when it is not 23 of them.
bool parseLogBytes(std::string_view text, std::vector<std::uint8_t>& bytes);

}  // namespace capture
