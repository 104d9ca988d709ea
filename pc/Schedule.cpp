// The event queue: device events ordered by machine time, same-time events first come first run.
#include <map>
#include <unordered_map>
#include <utility>

#include "pc/Clock.h"
#include "pc/Devices.h"
#include "pc/Machine.h"
#include "pc/Pic.h"
#include "pc/Schedule.h"

namespace pc {
namespace {

// Keyed by (time, id): ids grow, so equal times keep the order they were scheduled in.
using Key = std::pair<Nanoseconds, EventId>;
std::map<Key, std::function<void()>> events;
std::unordered_map<EventId, Nanoseconds> eventTimes;
EventId lastId = 0;

}  // namespace

EventId schedule(Nanoseconds at, std::function<void()> action) {
    EventId id = ++lastId;
    events.emplace(Key{at, id}, std::move(action));
    eventTimes.emplace(id, at);
    return id;
}

void cancel(EventId id) {
    auto found = eventTimes.find(id);
    if (found == eventTimes.end()) return;
    events.erase(Key{found->second, id});
    eventTimes.erase(found);
}

Nanoseconds nextEventTime() { return events.empty() ? INT64_MAX : events.begin()->first.first; }

namespace detail {

void resetSchedule() {
    events.clear();
    eventTimes.clear();
}

bool runDueEvents() {
    Backend* machine = backend();
    Nanoseconds now = machine ? machine->now() : machineTime();
    bool ran = false;
    // Each event leaves the queue before it runs, so an action may schedule, cancel, or
    // pump again, and a throw out of it leaves the queue whole. The interrupts an event
    // raises are taken before the next event, at its due time, so a host that wakes late
    // runs a burst of events exactly as they would have run on time.
    while (!events.empty() && events.begin()->first.first <= now) {
        auto node = events.extract(events.begin());
        eventTimes.erase(node.key().second);
        ran = true;
        advanceClock(node.key().first);
        node.mapped()();
        deliverPendingInterrupts();
    }
    return ran;
}

}  // namespace detail
}  // namespace pc
