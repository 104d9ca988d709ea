/*
 * Counts the monitor's events by address and prints the totals as a table or as one JSON line.
 * Each event other than noise marks its address as seen and raises that row's counters; noise adds
 * only to a common byte count. An exchange also feeds its delay to the row's DelaySpread, which
 * keeps counts in buckets for short delays and a bounded sorted list for long ones, so memory
 * stays limited however long the monitor runs. Both outputs skip addresses never seen.
 */
#include "cli/record/Stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/ControllerRow.h"
#include "cli/Json.h"

namespace zorvad::cli {

void DelaySpread::add(pc::Nanoseconds delay) {
    // A reply stamped before its request's end counts as no delay, which also keeps the bucket
    // index from going negative.
    if (delay < 0) delay = 0;
    min_ = count_ == 0 ? delay : std::min(min_, delay);
    max_ = count_ == 0 ? delay : std::max(max_, delay);
    ++count_;
    const auto bucket = static_cast<std::size_t>(delay / kBucket);
    if (bucket < kBuckets) {
        // The buckets are allocated with the first short delay, so an address without any takes no
        // room for them.
        if (counts_.empty()) counts_.assign(kBuckets, 0);
        ++counts_[bucket];
    } else if (above_.size() < kExactAbove) {
        // Inserted in order, because quantile takes the list's elements by rank.
        above_.insert(std::upper_bound(above_.begin(), above_.end(), delay), delay);
    } else {
        ++aboveUnkept_;
    }
}

// Takes the nearest rank: the median of 5 delays is rank 3, the third smallest. There must be at
// least one delay, or the clamp's upper bound would fall below its lower one; quantileMs sees to
// that.
pc::Nanoseconds DelaySpread::quantile(double fraction) const {
    const long long rank = std::clamp<long long>(
        static_cast<long long>(std::ceil(fraction * static_cast<double>(count_))), 1, count_);
    long long seen = 0;
    for (std::size_t k = 0; k < counts_.size(); ++k) {
        seen += counts_[k];
        // The answer is the bucket's lower edge, so it can be less than any delay in it.
        if (seen >= rank) return static_cast<pc::Nanoseconds>(k) * kBucket;
    }
    const long long inAbove = rank - seen;  // 1-based among those of 500 ms and more
    if (inAbove <= static_cast<long long>(above_.size())) return above_[static_cast<std::size_t>(inAbove - 1)];
    // The rank lies past the long delays that were kept, so the maximum stands in for it.
    return max_;
}

double DelaySpread::quantileMs(double fraction) const {
    if (count_ == 0) return 0;
    // Clamping undoes the rounding to a bucket's edge: a single delay gives itself as every
    // quantile.
    return static_cast<double>(std::clamp(quantile(fraction), min_, max_)) / 1e6;
}

void Stats::event(const MonitorEvent& e) {
    if (e.type == EventType::Noise) {
        noise_ += static_cast<long long>(e.bytes.size());
        return;
    }
    // Noise has returned by now, so it never makes a row appear.
    seen_[indexOf(e.address)] = true;
    AddressStats& r = row(e.address);
    switch (e.type) {
        case EventType::Exchange:
            ++r.requests;
            ++r.answered;
            if (e.otherCommand) ++r.otherCommand;
            // Without times the spread stays empty: the table leaves the delay columns blank and
            // the JSON gives null.
            if (timed_) r.delay.add(e.delay());
            break;
        case EventType::Unanswered:
            ++r.requests;
            ++r.unanswered;
            break;
        case EventType::BadFrame:
            if (e.fault == FrameFault::Framing) ++r.framing;
            if (e.fault == FrameFault::Check) ++r.check;
            if (e.fault == FrameFault::CutShort) ++r.cutShort;
            break;
        case EventType::Noise: break;
    }
}

namespace {

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A figure wider than its column (a delay of a second or more) still keeps a blank before it, so that
// two never run together.
std::string cell(const std::string& text, std::size_t width) {
    const std::string out = padded(text, width, true);
    return out.starts_with(' ') ? out : " " + out;
}

}  // namespace

std::string Stats::table() const {
    std::string out = "Адр Запросы Ответы  Нет Кадры:02/03 КБ Обрыв Др.ком  Задержка мс: мин  мед  95%  макс\n";
    for (std::size_t a = 0; a < rows_.size(); ++a) {
        if (!seen_[a]) continue;
        const AddressStats& r = rows_[a];
        // The widths are those of the heading's columns, so a change to one needs the other.
        std::string line = cell(a == kNoAddress ? "?" : std::to_string(a), 3) + cell(std::to_string(r.requests), 8) +
                           cell(std::to_string(r.answered), 7) + cell(std::to_string(r.unanswered), 5) +
                           cell(std::to_string(r.framing), 12) + cell(std::to_string(r.check), 3) +
                           cell(std::to_string(r.cutShort), 6) + cell(std::to_string(r.otherCommand), 7);
        if (r.delay.count() > 0)
            line += cell(number(r.delay.minimumMs()), 18) + cell(number(r.delay.quantileMs(0.5)), 5) +
                    cell(number(r.delay.quantileMs(0.95)), 5) + cell(number(r.delay.maximumMs()), 6);
        out += line + "\n";
    }
    out += "Шум: " + std::to_string(noise_) + " байт";
    // Printed only when the count is known; the JSON gives null instead.
    if (dropped_) out += ", потеряно при приёме: " + std::to_string(*dropped_) + " байт";
    return out + "\n";
}

std::string Stats::json() const {
    std::string addresses = "[";
    for (std::size_t a = 0; a < rows_.size(); ++a) {
        if (!seen_[a]) continue;
        const AddressStats& r = rows_[a];
        JsonLine o;
        if (a == kNoAddress)
            o.raw("address", "null");
        else
            o.field("address", static_cast<int>(a));
        o.field("requests", r.requests).field("answered", r.answered).field("unanswered", r.unanswered);
        o.raw("badFrames",
              JsonLine().field("framing", r.framing).field("check", r.check).field("cutShort", r.cutShort).object());
        o.field("otherCommand", r.otherCommand);
        if (r.delay.count() > 0)
            o.raw("delayMs", JsonLine()
                                 .number("min", r.delay.minimumMs(), 3)
                                 .number("median", r.delay.quantileMs(0.5), 3)
                                 .number("p95", r.delay.quantileMs(0.95), 3)
                                 .number("max", r.delay.maximumMs(), 3)
                                 .object());
        else
            o.raw("delayMs", "null");
        // The string starts as "[", so a length above 1 means an object is already there and a
        // comma is due.
        addresses += (addresses.size() > 1 ? "," : "") + o.object();
    }
    JsonLine json;
    json.field("type", "stats").raw("addresses", addresses + "]").field("noiseBytes", noise_);
    if (dropped_)
        json.field("droppedBytes", *dropped_);
    else
        json.raw("droppedBytes", "null");
    return json.line();
}

}  // namespace zorvad::cli
