#include "cli/monitor/MonitorPairing.h"

#include <algorithm>

#include "link/ExchangeTimeout.h"

namespace zorvad::cli {

namespace {

// Whether the link would take `reply` for a reply from `addressIndex`: its own check, on a copy
// whose check byte and status cannot fail, so that only the address decides.
bool addressAccepted(int addressIndex, const Frame& reply) {
    if (addressIndex < 0) return false;
    Frame probe = reply;
    probe[kFrameStart] = 0x01;
    probe[kFrameCheck] = frameCheck(probe);
    return checkReply(addressIndex, 'U', probe) == exchangeOk;
}

MonitorEvent badFrame(const LinePiece& piece, FrameFault fault, Direction direction) {
    MonitorEvent e;
    e.type = EventType::BadFrame;
    e.fault = fault;
    e.direction = direction;
    e.bytes = piece.bytes;
    e.first = piece.first;
    e.last = e.at = piece.last;
    if (piece.bytes.size() >= 3) e.address = frameAddress(piece.frame());
    return e;
}

}  // namespace

pc::Nanoseconds exchangeTimeout() { return kExchangeTimeout; }

ExchangePairer::ExchangePairer(pc::Nanoseconds replyWindow, pc::Nanoseconds timeout)
    : replyWindow_(std::min(replyWindow, timeout)), timeout_(timeout) {}

bool ExchangePairer::isReply(const LinePiece& piece, Direction given) const {
    if (given != Direction::Unknown) return given == Direction::Reply;
    return pending_ && piece.first - pending_->last <= replyWindow_ &&
           addressAccepted(frameAddress(pending_->bytes), piece.frame());
}

Direction ExchangePairer::piece(const LinePiece& piece, Direction given, std::vector<MonitorEvent>& out) {
    advance(piece.first, out);
    if (piece.kind == PieceKind::Noise) {
        MonitorEvent e;
        e.type = EventType::Noise;
        e.bytes = piece.bytes;
        e.first = piece.first;
        e.last = e.at = piece.last;
        out.push_back(std::move(e));
        return Direction::Unknown;
    }
    const bool reply = isReply(piece, given);
    const Direction direction = reply ? Direction::Reply : Direction::Request;
    if (piece.kind == PieceKind::CutShort) {
        // The master hears no whole reply: its request stays unanswered.
        out.push_back(badFrame(piece, FrameFault::CutShort, direction));
        return direction;
    }
    const Frame bytes = piece.frame();
    const FrameFault fault = frameFault(bytes);
    if (fault != FrameFault::None) out.push_back(badFrame(piece, fault, direction));
    if (reply) {
        if (!pending_) {
            // A reply nobody waits for any more (a late one): the master reads it as noise.
            MonitorEvent e = badFrame(piece, FrameFault::None, direction);
            e.type = EventType::Noise;
            out.push_back(std::move(e));
            return direction;
        }
        MonitorEvent e;
        e.type = EventType::Exchange;
        e.request = *pending_;
        e.reply = {bytes, piece.first, piece.last};
        e.address = frameAddress(pending_->bytes);
        e.result = checkReply(e.address, static_cast<char>(pending_->bytes[kFrameCommand]), bytes);
        e.otherCommand = bytes[kFrameCommand] != pending_->bytes[kFrameCommand];
        e.at = piece.last;
        pending_.reset();
        out.push_back(std::move(e));
        return direction;
    }
    if (pending_) unanswered(piece.first, out);
    // A frame out of shape is nobody's request: no controller takes it up.
    if (fault != FrameFault::Framing) pending_ = TimedFrame{bytes, piece.first, piece.last};
    return direction;
}

void ExchangePairer::advance(pc::Nanoseconds now, std::vector<MonitorEvent>& out) {
    if (pending_ && now - pending_->last > timeout_) unanswered(pending_->last + timeout_, out);
}

void ExchangePairer::finish(pc::Nanoseconds now, std::vector<MonitorEvent>& out) { advance(now, out); }

void ExchangePairer::unanswered(pc::Nanoseconds at, std::vector<MonitorEvent>& out) {
    MonitorEvent e;
    e.type = EventType::Unanswered;
    e.request = *pending_;
    e.address = frameAddress(pending_->bytes);
    e.at = at;
    pending_.reset();
    out.push_back(std::move(e));
}

}  // namespace zorvad::cli
