#include "sim/Dispenser.h"

#include <algorithm>
#include <array>

namespace sim {

namespace {

// Next state after a command, indexed by the present state 1..7; 0 = not allowed.
constexpr std::array<int, 8> kAfterStart = {0, 3, 3, 3, 3, 0, 0, 0};
constexpr std::array<int, 8> kAfterStop = {0, 2, 2, 4, 4, 0, 0, 7};
// Stopping a full-tank order leads to state 7, which cannot be started again; a stopped dose goes
// to 2 or 4, which can.
constexpr std::array<int, 8> kAfterStopFullTank = {0, 7, 7, 7, 7, 0, 0, 7};
// States that take a new order ("1", "9") and the setup ("3").
constexpr std::array<bool, 8> kTakesOrder = {false, true, false, false, false, true, false, false};
constexpr std::array<bool, 8> kTakesSetup = {false, false, false, false, false, true, false, false};

// One millilitre takes this many nanoseconds at one litre a minute.
constexpr Nanoseconds kNsPerMlAtOneLpm = 60'000'000;

// The tables are indexed by state without a check, so anything outside 1..7 becomes 5.
int validState(int state) { return state >= 1 && state <= 7 ? state : 5; }

// The tables' entry for a state, which validState has kept to 1..7.
template <typename T>
T entryFor(const std::array<T, 8>& table, int state) {
    return table[static_cast<std::size_t>(state)];
}

}  // namespace

Dispenser::Dispenser(int stepMl, int flowLpm, int state)
    : stepMl_(std::max(stepMl, 1)), flowLpm_(std::max(flowLpm, 1)), state_(validState(state)) {
    // Whole steps only, and at least one: a preset of 1000 with a step of 300 would give 900.
    if (state_ >= 1 && state_ <= 4) dose_ = std::max(kPresetDoseMl / stepMl_ * stepMl_, stepMl_);
    if (state_ == 7) fullTank_ = true;
}

int Dispenser::limit() const {
    if (fullTank_) return kFullTankMl;
    return stopsShort_ ? dose_ * 9 / 10 / stepMl_ * stepMl_ : dose_;
}

int Dispenser::flowedSince(Nanoseconds from, Nanoseconds to) const {
    const int room = std::max(limit() - deliveredBase_, 0);
    // Cap the stretch at the time the run needs, so the product stays small.
    const Nanoseconds needed = static_cast<Nanoseconds>(room) * kNsPerMlAtOneLpm / flowLpm_ + 1;
    const Nanoseconds elapsed = std::clamp<Nanoseconds>(to - from, 0, needed);
    // At 40 litres a minute, 3 seconds give 3,000,000,000 * 40 / 60,000,000 = 2000 ml, if there is
    // room.
    return static_cast<int>(std::min<Nanoseconds>(elapsed * flowLpm_ / kNsPerMlAtOneLpm, room));
}

int Dispenser::delivered() const {
    if (runningSince_ && now_) return deliveredBase_ + flowedSince(*runningSince_, *now_);
    return deliveredBase_;
}

// State 1 shows the ordered dose before any of it flows; a full-tank order shows 0.
int Dispenser::reported() const { return state_ == 1 ? dose_ : delivered(); }

void Dispenser::advance(Nanoseconds t) {
    if (now_ && t < *now_) t = *now_;
    now_ = t;
    if (state_ != 3) return;
    if (!runningSince_) runningSince_ = t;  // configured to start dispensing: from the first moment seen
    if (delivered() >= limit()) {
        deliveredBase_ = limit();
        runningSince_.reset();
        state_ = fullTank_ ? 7 : 5;
    }
}

void Dispenser::settle() {
    deliveredBase_ = delivered();
    runningSince_.reset();
}

int Dispenser::order(int requestedMl) {
    const int accepted = std::max(requestedMl, 0) / stepMl_ * stepMl_;
    if (!entryFor(kTakesOrder, state_) || accepted == 0) return 0;
    state_ = 1;
    fullTank_ = false;
    dose_ = accepted;
    deliveredBase_ = 0;
    return accepted;
}

bool Dispenser::orderFullTank() {
    if (!entryFor(kTakesOrder, state_)) return false;
    state_ = 1;
    fullTank_ = true;
    dose_ = 0;
    deliveredBase_ = 0;
    return true;
}

bool Dispenser::start() {
    const int next = entryFor(kAfterStart, state_);
    if (next == 0) return false;
    if (state_ != 3) {
        state_ = next;
        runningSince_ = now_;
        advance(now_.value_or(0));
    }
    return true;
}

bool Dispenser::stop() {
    const int next = entryFor(fullTank_ ? kAfterStopFullTank : kAfterStop, state_);
    if (next == 0) return false;
    settle();
    state_ = next;
    return true;
}

// The delivered volume survives and is still reported until a new order clears it.
void Dispenser::reset() {
    settle();
    state_ = 5;
    fullTank_ = false;
    dose_ = 0;
}

bool Dispenser::setupAllowed() const { return entryFor(kTakesSetup, state_); }

// State 6 refuses orders, setup, start and stop; reset() leads out of it.
void Dispenser::fail() {
    settle();
    state_ = 6;
}

}  // namespace sim
