// --pcap FILE: one packet a frame, with its direction and host time, under the user link type
// DLT_USER0 (147), for Wireshark with the zorvad dissector. A packet is one direction byte
// ('>' request, '<' reply, '?' neither: noise or a frame cut short) and the bytes.
#pragma once

#include <string>

#include "capture/PcapFile.h"
#include "cli/record/EventClock.h"
#include "cli/record/MonitorEvent.h"
#include "cli/record/RecordFile.h"

namespace zorvad::cli {

inline constexpr unsigned kPcapLinkType = capture::kLinkType;

class Pcap : public EventSink {
public:
    Pcap(RecordFile& file, const EventClock& clock) : file_(file), clock_(clock) {}
    // The file's header; false when it cannot be written.
    bool start();
    void event(const MonitorEvent&) override {}
    void frame(const LinePiece& piece, Direction direction) override;

private:
    RecordFile& file_;
    const EventClock& clock_;
};

}  // namespace zorvad::cli
