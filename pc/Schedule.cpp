// The event queue: device events ordered by machine time, same-time events first come first run.
#include <map>
#include <unordered_map>
#include <utility>

#include "pc/Clock.h"
#include "pc/Interrupts.h"
#include "pc/Machine.h"
#include "pc/Schedule.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

// Keyed by (time, id): ids grow, so equal times keep the order they were scheduled in.
using Key = std::pair<Nanoseconds, EventId>;
struct Event {
    std::function<void()> action;
    bool mayRunAhead;
};
std::map<Key, Event> events;
std::unordered_map<EventId, Nanoseconds> eventTimes;
EventId lastId = 0;

EventId add(Nanoseconds at, std::function<void()> action, bool mayRunAhead) {
    EventId id = ++lastId;
    events.emplace(Key{at, id}, Event{std::move(action), mayRunAhead});
    eventTimes.emplace(id, at);
    return id;
}

}  // namespace

EventId schedule(Nanoseconds at, std::function<void()> action) { return add(at, std::move(action), false); }

EventId scheduleAhead(Nanoseconds at, std::function<void()> action) { return add(at, std::move(action), true); }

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
    Nanoseconds ahead = machine ? machine->runAhead() : 0;
    bool ran = false;
    // Each event leaves the queue before it runs, so an action may schedule, cancel, or
    // pump again, and a throw out of it leaves the queue whole. The interrupts an event
    // raises are taken before the next event, at its due time, so a host that wakes late
    // runs a burst of events exactly as they would have run on time. Events that may run ahead
    // go on past the clock while nothing else comes first, so a host that is awake anyway hands
    // a UART's next bytes over now instead of waking for each.
    while (!events.empty()) {
        const auto& [key, event] = *events.begin();
        if (key.first > now && !(event.mayRunAhead && key.first - now <= ahead)) break;
        auto node = events.extract(events.begin());
        eventTimes.erase(node.key().second);
        ran = true;
        advanceClock(node.key().first);
        node.mapped().action();
        // With interrupts off the program polls the chips itself, between two events as a real
        // CPU would: a burst of received bytes run together would pass a polling BIOS by.
        if (!interruptsEnabled()) break;
        deliverPendingInterrupts();
    }
    return ran;
}

}  // namespace detail
}  // namespace pc
