// Tick delays with the speaker, key and click waits, the key convention, the mouse queries.
#include <gtest/gtest.h>

#include "ScreenTest.h"
#include "pc/Speaker.h"
#include "screen/Speaker.h"

namespace screentest {
namespace {

using namespace zorvad;

// Tick changes from `from` to `to` on a counter running 1..8191.
int ticksBetween(int from, int to) { return (to - from + 8191) % 8191; }

// Base for tests whose expected values depend on where within a tick something happens.
class TimingTest : public ScreenTest {
protected:
    // Starts the program just after a tick, so that tick-relative times are exact.
    void afterTick(const std::function<void()>& body) {
        program([&] {
            // A delay of one tick returns when the counter changes, so the body starts at the
            // beginning of a tick. An event set for 2.5 ticks later then falls in the middle of a
            // tick and not on an edge.
            delayTicks(0, 1);
            body();
        });
    }
};

// The ticks asked for and the changes expected are separate, because 0 and negative requests still
// wait for one change.
struct DelayCase {
    int frequency;
    int ticks;
    int tickChanges;
    int toneHeard;  // Hz, 0 for silence
};

void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.frequency << " Hz, " << c.ticks << " ticks"; }

class DelayCases : public TimingTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayCases, WaitsTheTickChangesAndSilencesTheSpeaker) {
    const DelayCase& c = GetParam();
    bool soundingDuring = false;
    int frequencyDuring = 0;
    int start = 0, end = 0;
    afterTick([&] {
        // Half a tick in, the tone has started and even the shortest delay is still running.
        tm.after(kTick / 2, [&] {
            soundingDuring = pc::speaker::sounding();
            frequencyDuring = pc::speaker::frequency();
        });
        start = tickCount;
        const pc::Nanoseconds began = pc::machineTime();
        delayTicks(c.frequency, c.ticks);
        end = tickCount;
        // The delay has to end with its last tick change; a hundredth of a tick is allowed on top.
        EXPECT_LE(pc::machineTime() - began, c.tickChanges * kTick + kTick / 100);
    });
    EXPECT_EQ(ticksBetween(start, end), c.tickChanges);
    EXPECT_EQ(soundingDuring, c.toneHeard != 0);
    if (c.toneHeard != 0) {
        // The tone comes from a whole-number divisor, so it can miss the requested frequency
        // slightly: for 880 Hz the divisor is 1355, which sounds at about 880.6 Hz.
        EXPECT_NEAR(frequencyDuring, c.toneHeard, 1);
    }
    EXPECT_FALSE(pc::speaker::sounding());
    EXPECT_EQ(tm.bellCount(), c.toneHeard != 0 ? 1 : 0);
}

// 18 and 19 Hz lie on either side of what a 16-bit divisor can hold: 1193180 / 18 is 66287, above
// 65535, while 1193180 / 19 is 62798.
INSTANTIATE_TEST_SUITE_P(Delays, DelayCases,
                         ::testing::Values(DelayCase{0, 1, 1, 0}, DelayCase{0, 5, 5, 0}, DelayCase{0, 0, 1, 0},
                                           DelayCase{0, -4, 1, 0}, DelayCase{880, 2, 2, 880}, DelayCase{18, 2, 2, 0},
                                           DelayCase{19, 2, 2, 19},
                                           // beyond the PIT's reach: its highest tone
                                           DelayCase{5000000, 1, 1, 1193182},
                                           // the divisor comes from 1193180 Hz: 1 here, where the exact
                                           // clock would give 2
                                           DelayCase{596591, 1, 1, 1193182}));

// The counter goes from 8191 to 1 and skips 0, so the delay has to watch for changes and cannot
// wait for start + ticks.
TEST_F(TimingTest, DelayReturnsAtTheWrapFrom8191To1) {
    afterTick([&] {
        tickCount = 8191;
        delayTicks(0, 1);
        EXPECT_EQ(tickCount, 1);
        delayTicks(0, 1);
        EXPECT_EQ(tickCount, 2);
    });
}

// Frequency 0 means silence, not "leave the speaker alone": a tone started earlier ends with the
// delay.
TEST_F(TimingTest, SilentDelayStopsATone) {
    afterTick([&] {
        startTone(440);
        EXPECT_TRUE(pc::speaker::sounding());
        delayTicks(0, 1);
        EXPECT_FALSE(pc::speaker::sounding());
    });
}

// An extended key gives lastKey 0 and its code in lastExtKey. Since an ordinary key leaves the old
// lastExtKey in place, callers have to test lastKey for 0 before they look at it.
TEST_F(TimingTest, ReadKeyTakesExtendedKeysWhole) {
    afterTick([&] {
        tm.extendedKey(kF1);
        tm.key('q');
        pressAfter(3 * kTick, ch('z'));
        EXPECT_TRUE(keyWaiting());
        readKey();
        EXPECT_EQ(lastKey, 0);
        EXPECT_EQ(lastExtKey, kF1);
        readKey();
        EXPECT_EQ(lastKey, 'q');
        EXPECT_EQ(lastExtKey, kF1) << "written only for extended keys";
        EXPECT_FALSE(keyWaiting());
        readKey();  // waits for the key to come
        EXPECT_EQ(lastKey, 'z');
    });
}

// Keys typed before the call are thrown away, so only a new key can end the wait. On a timeout the
// result is 0 and both key globals keep their old values.
TEST_F(TimingTest, WaitKeyTimesOutKeepingTheLastKey) {
    int result = -1;
    int start = 0, end = 0;
    afterTick([&] {
        lastKey = 77;
        lastExtKey = 5;
        tm.key('a');  // pressed before the call: dropped
        tm.extendedKey(kF1);
        start = tickCount;
        result = waitKey(50);
        end = tickCount;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ticksBetween(start, end), 50);
    EXPECT_EQ(lastKey, 77);
    EXPECT_EQ(lastExtKey, 5);
}

TEST_F(TimingTest, WaitKeyReturnsTicksLeftAtTheNextTick) {
    afterTick([&] {
        tm.key('a');
        tm.extendedKey(kF10);  // dropped whole: its scan code is not read as a key later
        // The key comes after ten full ticks and a half, so ten have been counted off: 50 - 10 =
        // 40.
        pressAfter(10 * kTick + kTick / 2, ext(kF1));
        EXPECT_EQ(waitKey(50), 40);
        EXPECT_EQ(lastKey, 0);
        EXPECT_EQ(lastExtKey, kF1);
        EXPECT_FALSE(keyWaiting());

        pressAfter(kTick / 3, ch('x'));
        EXPECT_EQ(waitKey(50), 50) << "a key in the first tick leaves the count untouched";
        EXPECT_EQ(lastKey, 'x');
    });
}

// Both the click and the key made before the call are discarded. The press after 5.5 ticks ends
// the wait with 5 ticks counted off, and leaves lastKey alone, so a caller can tell from an
// unchanged lastKey that no key was read.
TEST_F(TimingTest, WaitKeyOrClickEndsOnAPressDuringTheWait) {
    installMouse();
    afterTick([&] {
        lastKey = 66;
        tm.click(30, 12);  // before the call: does not count
        tm.key('k');       // nor this key
        tm.after(5 * kTick + kTick / 2, [&] { tm.click(44, 7); });
        EXPECT_EQ(waitKeyOrClick(10000), 10000 - 5);
        EXPECT_EQ(lastKey, 66);
        EXPECT_EQ(pressColumn, 44);
        EXPECT_EQ(pressRow, 7);
        EXPECT_FALSE(keyWaiting());
    });
}

TEST_F(TimingTest, WaitKeyOrClickEndsOnAKeyOrTimesOut) {
    installMouse();
    afterTick([&] {
        pressAfter(2 * kTick + kTick / 2, ch('\r'));
        EXPECT_EQ(waitKeyOrClick(100), 98);
        EXPECT_EQ(lastKey, 13);

        tm.click(3, 3);
        // The earlier click is dropped here too, so the wait runs to its end and gives 0.
        EXPECT_EQ(waitKeyOrClick(5), 0);
    });
}

TEST_F(TimingTest, WaitKeyOrClickWithoutMouseSeesKeys) {
    afterTick([&] {
        pressAfter(kTick / 2, ch('y'));
        EXPECT_EQ(waitKeyOrClick(3), 3);
        EXPECT_EQ(lastKey, 'y');
    });
}

// The position reported is that of the last press, not where the pointer is now: it stays at 12,
// 20 although the mouse has moved on to 70, 3.
TEST_F(TimingTest, LeftPressesAreCountedAndReset) {
    installMouse();
    tm.click(12, 20, 2);
    tm.mouseTo(70, 3);
    EXPECT_EQ(readLeftPresses(), 2);
    EXPECT_EQ(pressColumn, 12);
    EXPECT_EQ(pressRow, 20);
    EXPECT_EQ(pressCount, 2);
    // Reading resets the driver's count, so a second query finds nothing. It then returns 0 but
    // leaves pressCount and the position from the last real press.
    EXPECT_EQ(readLeftPresses(), 0);
    EXPECT_EQ(pressCount, 2);
    EXPECT_EQ(pressColumn, 12);

    tm.pressLeft(5, 6);
    EXPECT_EQ(readLeftPresses(), 1);
    EXPECT_EQ(mouseButtons, 1);
    tm.releaseLeft();
    EXPECT_EQ(readLeftPresses(), 0);
    // The button state is refreshed even when there was no new press.
    EXPECT_EQ(mouseButtons, 0);
}

// A text cell is 8 by 8 mouse units and cells count from 1: x 15 gives 15 / 8 + 1 = 2, and y 16
// gives 16 / 8 + 1 = 3.
TEST_F(TimingTest, ReadMouseGivesCellsAndButtons) {
    installMouse();
    struct Position {
        int x, y, column, row;
    };
    for (const Position& p : {Position{0, 0, 1, 1}, Position{639, 199, 80, 25}, Position{15, 16, 2, 3}}) {
        pc::mouse::moveTo(p.x, p.y);
        EXPECT_EQ(readMouse(), 0);
        EXPECT_EQ(mouseColumn, p.column);
        EXPECT_EQ(mouseRow, p.row);
    }
    tm.pressLeft(9, 4);
    EXPECT_EQ(readMouse(), 1);
    EXPECT_EQ(mouseButtons, 1);
    EXPECT_EQ(mouseColumn, 9);
    EXPECT_EQ(mouseRow, 4);
}

// Installs the driver on the machine only, without the program's own mouse set-up. The queries
// must then return 0 and leave every global as it was, even with presses waiting.
TEST_F(TimingTest, WithoutMouseQueriesReportNothing) {
    tm.installMouse();  // a driver is there, but the program found none usable
    tm.click(10, 10, 3);
    tm.pressLeft(10, 10);
    // Values that no query here would produce, so that any write to the globals shows.
    mouseButtons = 4;
    mouseColumn = mouseRow = 33;
    pressColumn = pressRow = pressCount = 44;
    EXPECT_EQ(readMouse(), 0);
    EXPECT_EQ(readLeftPresses(), 0);
    EXPECT_EQ(mouseButtons, 4);
    EXPECT_EQ(mouseColumn, 33);
    EXPECT_EQ(mouseRow, 33);
    EXPECT_EQ(pressColumn, 44);
    EXPECT_EQ(pressRow, 44);
    EXPECT_EQ(pressCount, 44);
}

TEST_F(TimingTest, ResetsGiveLoadTimeValues) {
    lastKey = lastExtKey = 3;
    mouseState = mouseButtons = mouseColumn = mouseRow = pressColumn = pressRow = pressCount = 9;
    resetKeyState();
    resetMouseState();
    for (int v :
         {lastKey, lastExtKey, mouseState, mouseButtons, mouseColumn, mouseRow, pressColumn, pressRow, pressCount})
        EXPECT_EQ(v, 0);
}

}  // namespace
}  // namespace screentest
