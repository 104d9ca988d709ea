// A line's frames in the exchange log's format (convert to .log): each whole frame a line, "> " a
// request and "< " a reply, as the pairing took it. Noise and frames cut short have no place in
// the format and are left out.
#pragma once

#include "cli/record/MonitorEvent.h"
#include "cli/record/RecordFile.h"

namespace zorvad::cli {

class LogFrames : public EventSink {
public:
    explicit LogFrames(RecordFile& file) : file_(file) {}
    void event(const MonitorEvent&) override {}
    void frame(const LinePiece& piece, Direction direction) override;

private:
    RecordFile& file_;
};

}  // namespace zorvad::cli
