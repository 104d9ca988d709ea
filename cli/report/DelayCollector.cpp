#include "cli/report/DelayCollector.h"

#include <algorithm>

namespace zorvad::cli {

void DelayCollector::event(const MonitorEvent& event) {
    if (address_ == 0 || event.type != EventType::Exchange || event.address != address_) return;
    // An adapter's batching can make a reply seem to start before its request ended.
    if (delays_.size() < kMostDelays) delays_.push_back(std::max<pc::Nanoseconds>(event.delay(), 0));
}

}  // namespace zorvad::cli
