#include "sim/Replay.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "capture/CaptureReader.h"

namespace sim {

namespace {

// A reply that comes this long after its request is still taken for its reply (a late one).
constexpr Nanoseconds kLateReplyLimit = 2'000'000'000;
// The delay of a capture with no times: a reply right after its request.
constexpr Nanoseconds kMadeUpDelay = 3'000'000;

bool sameAddressAndCommand(const std::vector<std::uint8_t>& reply, const Frame& request) {
    return reply.size() >= kFrameSize && reply[kAddressAt] == request[kAddressAt] &&
           reply[kAddressAt + 1] == request[kAddressAt + 1] && reply[kCommandAt] == request[kCommandAt];
}

std::string hexText(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    char cell[4];
    for (std::size_t k = 0; k < count; ++k) {
        std::snprintf(cell, sizeof cell, k == 0 ? "%02X" : " %02X", bytes[k]);
        text += cell;
    }
    return text;
}

}  // namespace

ReplayTable::Key ReplayTable::keyOf(const Frame& request) {
    return Key(request.begin() + kAddressAt, request.begin() + kParamsAt);
}

std::optional<std::string> ReplayTable::load(const std::string& path, int baud) {
    std::string error;
    const auto reader = capture::CaptureReader::open(path, error);
    if (!reader) return "запись " + path + " " + error;
    if (auto problem = build(*reader, baud)) return "запись " + path + ": " + *problem;
    return std::nullopt;
}

std::optional<std::string> ReplayTable::loadBytes(const std::string& bytes, int baud) {
    std::string error;
    const auto reader = capture::CaptureReader::fromBytes(bytes, error);
    if (!reader) return error;
    return build(*reader, baud);
}

// The capture's own pairing: a request ('>'), then what came back to it until the next request.
// A monitor that heard the line took a reply that came after the link's time-out for a request;
// it is known by naming the address and command of a request that went unanswered just before.
std::optional<std::string> ReplayTable::build(capture::CaptureReader& reader, int baud) {
    exchanges_.clear();
    turns_.clear();
    const std::int64_t character = capture::characterNs(reader.baud().value_or(baud));
    const bool timed = reader.format() != capture::Format::Log;
    std::optional<std::size_t> pending;  // the request the line waits on
    bool pendingAnswered = false;        // it has its whole reply
    std::deque<std::size_t> silent;      // recent requests with no answer yet
    std::optional<std::int64_t> origin;
    std::int64_t made = 0;  // made-up times of a capture without them

    auto attach = [&](std::size_t index, const std::vector<std::uint8_t>& bytes, std::int64_t first) {
        RecordedExchange& e = exchanges_[index];
        if (e.reply.empty()) e.delay = e.timed ? std::max<std::int64_t>(0, first - e.requestAt) : kMadeUpDelay;
        e.reply.insert(e.reply.end(), bytes.begin(), bytes.end());
        silent.erase(std::remove(silent.begin(), silent.end(), index), silent.end());
    };
    auto lateFor = [&](const std::vector<std::uint8_t>& bytes, std::int64_t first) -> std::optional<std::size_t> {
        for (std::size_t index : silent) {
            const RecordedExchange& e = exchanges_[index];
            if (first - e.requestAt <= kLateReplyLimit && sameAddressAndCommand(bytes, e.request) &&
                !std::equal(e.request.begin(), e.request.end(), bytes.begin()))
                return index;
        }
        return std::nullopt;
    };

    capture::Record record;
    for (;;) {
        const auto result = reader.next(record);
        if (result == capture::CaptureReader::Result::End) break;
        // A capture cut short still answers with all it has.
        if (result == capture::CaptureReader::Result::Broken) {
            if (reader.cutShort()) break;
            return reader.problem();
        }
        if (record.bytes.empty()) continue;
        made += record.way == capture::Way::Request ? 55'000'000 : 0;
        const auto times = capture::byteTimes(record, character, made);
        if (!origin) origin = times.front();
        const std::int64_t first = times.front() - *origin;
        const std::int64_t last = times.back() - *origin;

        if (record.way == capture::Way::Request && record.bytes.size() == kFrameSize) {
            if (const auto late = lateFor(record.bytes, first); late && timed) {
                attach(*late, record.bytes, first);
                continue;
            }
            if (pending && !pendingAnswered && exchanges_[*pending].reply.empty()) silent.push_back(*pending);
            while (!silent.empty() && first - exchanges_[silent.front()].requestAt > kLateReplyLimit)
                silent.pop_front();
            RecordedExchange e;
            e.number = static_cast<long>(exchanges_.size()) + 1;
            std::copy(record.bytes.begin(), record.bytes.end(), e.request.begin());
            e.requestAt = last;
            e.timed = timed;
            exchanges_.push_back(e);
            pending = exchanges_.size() - 1;
            pendingAnswered = false;
            continue;
        }
        if (record.way == capture::Way::Reply) {
            // Its own address first: a late reply from another controller answers that one.
            const bool own = pending && sameAddressAndCommand(record.bytes, exchanges_[*pending].request);
            if (!own && timed)
                if (const auto late = lateFor(record.bytes, first)) {
                    attach(*late, record.bytes, first);
                    continue;
                }
            if (pending && !pendingAnswered) {
                attach(*pending, record.bytes, first);
                pendingAnswered = record.bytes.size() >= kFrameSize;
            }
            continue;
        }
        // Noise before a reply, or a reply cut short, belong to the answer being given.
        if (pending && !pendingAnswered) attach(*pending, record.bytes, first);
    }
    if (exchanges_.empty()) return std::string("в записи нет ни одного запроса");
    // Half duplex, as the controllers are: a request that came while an answer was due or on the
    // wire was never heard. Known only now, as a late answer comes after the requests it hides.
    std::int64_t busyUntil = INT64_MIN;
    for (std::size_t k = 0; k < exchanges_.size(); ++k) {
        RecordedExchange& e = exchanges_[k];
        e.lost = timed && e.requestAt < busyUntil;
        if (e.lost) continue;
        if (!e.reply.empty()) busyUntil = e.requestAt + e.delay + static_cast<std::int64_t>(e.reply.size()) * character;
        turns_[keyOf(e.request)].exchanges.push_back(k);
    }
    return std::nullopt;
}

const RecordedExchange* ReplayTable::choose(const Frame& request) {
    const auto found = turns_.find(keyOf(request));
    if (found == turns_.end()) return nullptr;
    Turns& turns = found->second;
    const std::size_t index = turns.exchanges[std::min(turns.next, turns.exchanges.size() - 1)];
    if (turns.next < turns.exchanges.size()) ++turns.next;
    return &exchanges_[index];
}

std::optional<Responder::Answer> ReplayTable::answer(const Frame& request, Nanoseconds) {
    const RecordedExchange* e = choose(request);
    if (report_) {
        const std::string asked = hexText(request.data(), kFrameSize);
        if (e == nullptr) {
            report_("запрос " + asked + ": в записи его нет");
        } else {
            char line[160];
            std::snprintf(line, sizeof line, ": обмен %ld записи (%.3f с), %s через %.1f мс", e->number,
                          static_cast<double>(e->requestAt) / 1e9, e->reply.empty() ? "молчание" : "ответ",
                          static_cast<double>(e->delay) / 1e6);
            report_("запрос " + asked + line);
        }
    }
    if (e == nullptr) return std::nullopt;
    return Answer{e->reply, e->delay};
}

}  // namespace sim
