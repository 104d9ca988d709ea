/*
 * Reads JSON lines and turns an exchange into two records, the request and then the reply, and an
 * unanswered request into one. line() parses a line and queues its records in held_; next() hands
 * them out from the front and reads on only when the queue is empty. Times in the file are
 * milliseconds from the writer's start, so the first line with usable times fixes base_, and
 * stamps are counted from it.
 */
#include "capture/TraceFile.h"

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "capture/LogFile.h"

namespace capture {

namespace {

constexpr std::size_t kLongestLine = 1 << 16;
// Three years of milliseconds from the writer's start, and wall times before 2200: beyond them a
// time is nonsense, and the sums of nanoseconds stay in range.
constexpr double kLongestMs = 1e11;
constexpr std::int64_t kLatestWallMs = 7'258'118'400'000;

// False for a missing key, a value that is no number or one out of range; the range keeps the
// later rounding and nanosecond products within 64 bits.
bool number(const nlohmann::json& j, const char* key, double& out) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return false;
    out = it->get<double>();
    return std::isfinite(out) && std::fabs(out) < kLongestMs;
}

bool text(const nlohmann::json& j, const char* key, std::string& out) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

}  // namespace

std::optional<std::int64_t> parseWallTime(const std::string& t) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    char tail = 0;
    // The size and the eighth field together hold the form: sscanf alone would take shorter
    // numbers and ignore text after the Z.
    if (t.size() != 24 ||
        std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &y, &mo, &d, &h, &mi, &s, &ms, &tail) != 8 ||
        tail != 'Z')
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    const auto days = sys_days{date}.time_since_epoch().count();
    // A second of 60 is let through and counts as the first second of the next minute.
    if (!date.ok() || days < 0 || h > 23 || mi > 59 || s > 60 || h < 0 || mi < 0 || s < 0 || ms < 0)
        return std::nullopt;
    const std::int64_t wall = ((static_cast<std::int64_t>(days) * 24 + h) * 60 + mi) * 60'000LL + s * 1000LL + ms;
    if (wall > kLatestWallMs) return std::nullopt;
    return wall;
}

bool looksLikeTrace(ByteInput& input) {
    // A file with 64 or more bytes of leading white space is not recognised as a trace.
    const std::string_view head = input.peek(64);
    for (char c : head) {
        if (c == '{') return true;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return false;
}

TraceReader::Result TraceReader::line(const std::string& raw, long long at) {
    const std::string where = "строка " + std::to_string(lines_) + " (байт " + std::to_string(at) + ")";
    const nlohmann::json j = nlohmann::json::parse(raw, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        problem_ = where + " - не объект JSON";
        return Result::Broken;
    }
    std::string type;
    // Record here means only that the line is not broken: a line of another type queues nothing,
    // and next() reads on.
    if (!text(j, "type", type) || (type != "exchange" && type != "unanswered")) return Result::Record;
    const bool answered = type == "exchange";
    std::string hex;
    Record request, reply;
    if (!text(j, "request", hex) || !parseLogBytes(hex, request.bytes) ||
        (answered && (!text(j, "reply", hex) || !parseLogBytes(hex, reply.bytes)))) {
        problem_ = where + " - в обмене нет кадров запроса и ответа по 23 байта";
        return Result::Broken;
    }
    request.way = Way::Request;
    reply.way = Way::Reply;
    double requestMs = 0, replyMs = 0;
    std::string requestTime;
    const bool timed = number(j, "requestMs", requestMs) && text(j, "requestTime", requestTime) &&
                       (!answered || number(j, "replyMs", replyMs));
    if (!timed) {
        // One exchange without usable times turns stamps off for the lines after it as well;
        // records already handed out keep theirs.
        timed_ = false;
    } else if (timed_) {
        if (!base_) {
            const auto wall = parseWallTime(requestTime);
            if (!wall) {
                problem_ = where + " - время «" + requestTime + "» не в виде 2027-01-04T04:11:43.123Z";
                return Result::Broken;
            }
            // The writer's start, from the first stamp: its wall time is cut to the millisecond,
            // so the start is taken at the millisecond, as the reader's own clock keeps it.
            const auto sinceStart = static_cast<std::int64_t>(std::llround(requestMs * 1e3)) * 1000;
            std::int64_t base = *wall * 1'000'000 - sinceStart;
            // Rounded up to a whole millisecond. A stamp at 123 ms with requestMs 5.25 gives
            // 117.75, rounded to 118; the request then comes out at 123.25 ms, inside the
            // millisecond its stamp names.
            base = (base + 999'999) / 1'000'000 * 1'000'000;
            base_ = base;
        }
        request.stamp = reply.stamp = Stamp::FirstByte;
        request.at = *base_ + static_cast<std::int64_t>(std::llround(requestMs * 1e3)) * 1000;
        reply.at = *base_ + static_cast<std::int64_t>(std::llround(replyMs * 1e3)) * 1000;
    }
    // The request goes in first, so that next() gives the pair in the order it passed on the line.
    held_.push_back(std::move(request));
    if (answered) held_.push_back(std::move(reply));
    return Result::Record;
}

TraceReader::Result TraceReader::next(Record& record) {
    while (held_.empty()) {
        const long long at = input_.offset();
        bool ended = false, tooLong = false;
        const TextLine read = nextTextLine(input_, text_, kLongestLine, ended, tooLong, problem_);
        if (read != TextLine::Line) return read == TextLine::End ? Result::End : Result::Broken;
        ++lines_;
        if (tooLong) {
            problem_ = "строка " + std::to_string(lines_) + " (байт " + std::to_string(at) + ") длиннее 64 КБ";
            return Result::Broken;
        }
        if (text_.find_first_not_of(" \t\r") == std::string::npos) continue;
        // A last line whose object is whole is used even without its line end; only one that fails
        // is reported as cut short.
        if (line(text_, at) == Result::Broken) {
            // A last line with no line end is one its writer did not finish.
            if (!ended) {
                cut_ = true;
                problem_ = "файл оборван: строка " + std::to_string(lines_) + " с байта " + std::to_string(at) +
                           " не дописана";
            }
            return Result::Broken;
        }
    }
    record = std::move(held_.front());
    held_.pop_front();
    return Result::Record;
}

}  // namespace capture
