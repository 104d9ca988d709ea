// PIT channel 0: IRQ0 at 1193182/65536 Hz, each tick placed by exact arithmetic so it never drifts.
#include "pc/Clock.h"
#include "pc/IoPorts.h"
#include "pc/Machine.h"
#include "pc/Pic.h"
#include "pc/Schedule.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

__extension__ typedef __int128 Wide;

Nanoseconds timerStart = 0;
std::int64_t tickNumber = 0;  // ticks raised since the timer started

Nanoseconds tickTime(std::int64_t n) {
    return timerStart + static_cast<Nanoseconds>(static_cast<Wide>(n) * kTimerTickDivisor * kSecond / kPitHz);
}

void tick();

void scheduleNextTick() {
    // After a stall of the host (a suspended laptop) the ticks that fell meanwhile
    // are lost, as the PIC loses them; the next one keeps the old phase. The host's own
    // clock tells a stall, not the due time of the tick being run.
    Nanoseconds now = backend() ? backend()->now() : machineTime();
    std::int64_t next = tickNumber + 1;
    if (tickTime(next) < now) {
        next = static_cast<std::int64_t>(static_cast<Wide>(now - timerStart) * kPitHz / (kTimerTickDivisor * kSecond)) +
               1;
        if (next <= tickNumber) next = tickNumber + 1;
    }
    tickNumber = next - 1;
    schedule(tickTime(next), tick);
}

void tick() {
    ++tickNumber;
    raiseIrq(kIrqTimer);
    scheduleNextTick();
}

}  // namespace

namespace detail {

void resetTimer() {
    timerStart = machineTime();
    tickNumber = 0;
    scheduleNextTick();
}

}  // namespace detail
}  // namespace pc
