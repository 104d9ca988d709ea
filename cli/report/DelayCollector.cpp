#include "cli/report/DelayCollector.h"

namespace zorvad::cli {

void DelayCollector::event(const MonitorEvent& event) {
    if (address_ == 0 || event.type != EventType::Exchange || event.address != address_) return;
    if (delays_.size() < kMostDelays) delays_.push_back(event.delay());
}

}  // namespace zorvad::cli
