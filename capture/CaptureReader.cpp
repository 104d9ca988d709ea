/*
 * Picks one of three format readers by peeking at the first bytes, then passes calls on to it.
 * Both ways in, a path or bytes in memory, meet in start(), which returns a reader only with one
 * of pcap_, log_ and trace_ set; next() relies on that and uses trace_ without a check. The chosen
 * format reader works on the ByteInput held in input_, so the offset reported is that reader's
 * position.
 */
#include "capture/CaptureReader.h"

#include "pc/HostFile.h"

namespace capture {

std::unique_ptr<CaptureReader> CaptureReader::open(const std::string& path, std::string& error) {
    std::string reason;
    std::FILE* file = pc::openRegularFileForReading(path.c_str(), &reason);
    if (file == nullptr) {
        error = "не открывается: " + reason;
        return nullptr;
    }
    return start(std::make_unique<ByteInput>(file), error);
}

std::unique_ptr<CaptureReader> CaptureReader::fromBytes(std::string_view bytes, std::string& error) {
    return start(std::make_unique<ByteInput>(bytes), error);
}

std::unique_ptr<CaptureReader> CaptureReader::start(std::unique_ptr<ByteInput> input, std::string& error) {
    std::unique_ptr<CaptureReader> reader(new CaptureReader(std::move(input)));
    ByteInput& in = *reader->input_;
    // An empty peek means either no bytes or a failed read; failed() tells which.
    if (in.atEnd()) {
        error = in.failed() ? "не читается" : "пуст";
        return nullptr;
    }
    // The probes only peek, so each sees the input from byte 0 and the chosen reader finds its
    // header or first line not yet taken.
    if (looksLikePcap(in)) {
        reader->pcap_ = std::make_unique<PcapReader>(in);
        if (!reader->pcap_->start()) {
            error = reader->pcap_->problem();
            return nullptr;
        }
        reader->format_ = reader->pcap_->format();
    } else if (looksLikeLog(in)) {
        reader->log_ = std::make_unique<LogReader>(in);
        reader->format_ = Format::Log;
    } else if (looksLikeTrace(in)) {
        reader->trace_ = std::make_unique<TraceReader>(in);
        reader->format_ = Format::Trace;
    } else {
        error = "не запись линии: не pcap, не pcapng, не трасса JSON и не протокол обмена zorvad.log";
        return nullptr;
    }
    return reader;
}

bool CaptureReader::timed() const {
    if (log_) return false;
    if (trace_) return trace_->timed();
    return true;
}

template <class Reader>
CaptureReader::Result CaptureReader::from(Reader& reader, Record& record) {
    // Each format reader has a Result enum of its own, so the values are mapped one by one.
    switch (reader.next(record)) {
        case Reader::Result::Record: return Result::Record;
        case Reader::Result::End: return Result::End;
        case Reader::Result::Broken: break;
    }
    problem_ = reader.problem();
    cut_ = reader.cutShort();
    return Result::Broken;
}

CaptureReader::Result CaptureReader::next(Record& record) {
    if (pcap_) return from(*pcap_, record);
    if (log_) return from(*log_, record);
    return from(*trace_, record);
}

}  // namespace capture
