// The event pump: runs due events, blocks on the back end when idle, delivers interrupts.
#include "pc/Interrupts.h"
#include "pc/Machine.h"
#include "pc/Schedule.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

// Polls that found nothing in a row before one of them waits for the next event.
constexpr int kEmptyPollsBeforeWait = 32;

int emptyPolls = 0;

}  // namespace

// A program that halts between its polls is not spinning: its polls start a new run.
void halt() {
    emptyPolls = 0;
    detail::pump(true);
}

void idlePoll() {
    if (detail::pump(false)) {
        emptyPolls = 0;
        return;
    }
    if (++emptyPolls < kEmptyPollsBeforeWait) return;
    emptyPolls = 0;
    detail::pump(true);
}

namespace detail {

bool pump(bool block) {
    Backend* machine = backend();
    if (!machine) return false;
    bool happened = runDueEvents();
    if (block && !happened) {
        machine->present(true);
        machine->wait(nextEventTime());
        if (!runDueEvents()) syncClock();
        // Waking up is itself the news: an event, or input the back end handed over.
        happened = true;
    } else if (happened) {
        machine->present(false);
    }
    deliverPendingInterrupts();
    return happened;
}

void resetPump() { emptyPolls = 0; }

}  // namespace detail
}  // namespace pc
