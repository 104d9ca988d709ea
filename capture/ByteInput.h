// A capture file read a piece at a time, so that memory never grows with the file: from a file
// opened for reading, or from bytes in memory (tests, the fuzzer). Knows its offset, for the
// messages about where a file breaks off.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace capture {

class ByteInput {
public:
    explicit ByteInput(std::FILE* file) : file_(file) {}
    explicit ByteInput(std::string_view bytes) : memory_(bytes) {}
    ~ByteInput();
    ByteInput(const ByteInput&) = delete;
    ByteInput& operator=(const ByteInput&) = delete;

    // Up to `count` next bytes without taking them; fewer only at the end of the input.
    std::string_view peek(std::size_t count);
    // Exactly `count` bytes into `out`; false (and nothing taken) when the input ends before.
    bool take(std::size_t count, std::string& out);
    // Skips `count` bytes; false when the input ends before.
    bool skip(std::size_t count);
    // One line, its line end ("\n", "\r\n") taken off, at most `limit` bytes. False at the end of
    // the input; `ended` false for a last line with no line end.
    bool line(std::string& out, std::size_t limit, bool& ended, bool& tooLong);
    bool atEnd() { return peek(1).empty(); }
    // Bytes taken so far.
    long long offset() const { return offset_; }
    // A read of the file failed (not its end).
    bool failed() const { return failed_; }

private:
    bool fill(std::size_t count);
    std::FILE* file_ = nullptr;
    std::string_view memory_;
    std::vector<char> buffer_;
    std::size_t start_ = 0;  // first byte not yet taken in buffer_
    long long offset_ = 0;
    bool failed_ = false;
};

// The next line of a text capture (the log, the trace), as ByteInput::line reads it; Broken with
// `problem` said where the file cannot be read.
enum class TextLine { Line, End, Broken };
TextLine nextTextLine(ByteInput& input, std::string& out, std::size_t limit, bool& ended, bool& tooLong,
                      std::string& problem);

}  // namespace capture
