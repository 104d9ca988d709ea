// Any capture of the line read back, its format told by its first bytes: a pcap or pcapng file of
// link type 147, a trace of JSON lines, or an exchange log. One record at a time, so that a file
// of any size is read in the same memory; the input is only ever read.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "capture/ByteInput.h"
#include "capture/CaptureRecord.h"
#include "capture/LogFile.h"
#include "capture/PcapFile.h"
#include "capture/TraceFile.h"

namespace capture {

class CaptureReader {
public:
    enum class Result { Record, End, Broken };

    // Opens `path` (a regular file only, never waiting for a pipe or a device) and tells its
    // format; nullptr with the reason in `error` (Russian, UTF-8) when it is none of ours.
    static std::unique_ptr<CaptureReader> open(const std::string& path, std::string& error);
    // The same on bytes in memory, read in place: they must outlive the reader.
    static std::unique_ptr<CaptureReader> fromBytes(std::string_view bytes, std::string& error);

    Result next(Record& record);
    Format format() const { return format_; }
    // False for a format with no times (the exchange log, a trace without them).
    bool timed() const;
    // The line's speed where the file gives it.
    std::optional<int> baud() const { return pcap_ ? pcap_->baud() : std::nullopt; }
    // Broken: what is wrong, and where (the byte offset).
    const std::string& problem() const { return problem_; }
    // Broken because the file ends in the middle of a record.
    bool cutShort() const { return cut_; }
    long long offset() const { return input_->offset(); }

private:
    explicit CaptureReader(std::unique_ptr<ByteInput> input) : input_(std::move(input)) {}
    static std::unique_ptr<CaptureReader> start(std::unique_ptr<ByteInput> input, std::string& error);
    template <class Reader>
    Result from(Reader& reader, Record& record);

    std::unique_ptr<ByteInput> input_;
    Format format_ = Format::Pcap;
    std::unique_ptr<PcapReader> pcap_;
    std::unique_ptr<LogReader> log_;
    std::unique_ptr<TraceReader> trace_;
    std::string problem_;
    bool cut_ = false;
};

}  // namespace capture
