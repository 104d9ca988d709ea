// The About window: its contents, how it closes, the screen it leaves.
#include <gtest/gtest.h>

#include <string>

#include "ScreenTest.h"
#include "screen/About.h"

namespace screentest {
namespace {

using namespace zorvad;

// Opens the About window over a patterned screen, reads parts of it while it is up, and checks
// what closes it and when. Since the call blocks until the window closes, the reading and the
// input are scheduled as timed events before the program starts. The helper also compares the
// whole screen before and after, so each test that uses it checks the restoring too.
class AboutTest : public ScreenTest {
protected:
    std::string row8, row10, row12, row14, top, bottom;
    pc::Nanoseconds closedAfter = 0;

    // Opens the window over the pattern; `input` comes `delay` later, the window is read before.
    void runAbout(pc::Nanoseconds delay, std::function<void()> input) {
        fillPattern();
        const std::string before = screenBytes();
        // Half the delay falls after opening and before the input, the only time the window can be
        // read.
        tm.after(delay / 2, [this] {
            row8 = textAt(8, 20);
            row10 = textAt(10, 20);
            row12 = textAt(12, 20);
            row14 = textAt(14, 20);
            top = textAt(6, 10);
            bottom = textAt(16, 10);
        });
        // With no input scheduled, the window has to close by its own time limit.
        if (input) tm.after(delay, std::move(input));
        program([&] {
            const pc::Nanoseconds start = pc::machineTime();
            EXPECT_EQ(showAbout(), 0);
            closedAfter = pc::machineTime() - start;
        });
        EXPECT_EQ(screenBytes(), before);
    }
};

TEST_F(AboutTest, ShowsTheWindowUntilAKey) {
    tm.key('x');  // waiting before: discarded
    runAbout(20 * kTick, [this] { tm.key('q'); });
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(row8.rfind("Программа проверки КУ ТРК серии ВЕГУР    ", 0), 0u);
    EXPECT_EQ(row10.rfind("Версия 1.1    ", 0), 0u);
    EXPECT_NE(row12.substr(0, 1), " ");
    EXPECT_NE(row14.substr(0, 1), " ");
    EXPECT_EQ(top.rfind("╒═══", 0), 0u) << "no title";
    EXPECT_EQ(bottom.rfind("╘═══", 0), 0u);
    EXPECT_EQ(lastKey, 'q');
    EXPECT_FALSE(keyWaiting()) << "the key is consumed";
    EXPECT_GE(closedAfter, 20 * kTick);
    EXPECT_LE(closedAfter, 22 * kTick);
}

TEST_F(AboutTest, WindowColoursAndShadow) {
    std::uint8_t frame = 0, text = 0, shadowBelow = 0, shadowRight = 0;
    fillPattern();
    tm.after(kTick, [&] {
        frame = tm.attribute(6, 10);
        text = tm.attribute(8, 20);
        // Column 71 lies outside the frame; there the shadow replaces the pattern's 0x5E with
        // 0x07.
        shadowBelow = tm.attribute(17, 71);
        shadowRight = tm.attribute(7, 71);
    });
    tm.after(2 * kTick, [this] { tm.key(13); });
    program([] { showAbout(); });
    EXPECT_EQ(frame, 0x1F);
    EXPECT_EQ(text, 0x1F);
    EXPECT_EQ(shadowBelow, 0x07);
    EXPECT_EQ(shadowRight, 0x07);
}

TEST_F(AboutTest, ClosesOnALeftPress) {
    installMouse();
    tm.click(5, 5);  // before opening: does not count
    // Row 20 is below the window's bottom edge at row 16, so a press outside closes it as well.
    runAbout(30 * kTick, [this] { tm.click(50, 20); });
    EXPECT_GE(closedAfter, 30 * kTick);
    EXPECT_LE(closedAfter, 32 * kTick);
    EXPECT_EQ(pressColumn, 50);
    EXPECT_EQ(pressRow, 20);
    EXPECT_TRUE(pc::mouse::cursorShown());
}

TEST_F(AboutTest, ClosesByItselfAfter10000Ticks) {
    runAbout(kTick, nullptr);
    // The window may open between two ticks, so one tick either way is allowed.
    EXPECT_GE(closedAfter, 10000 * kTick - kTick);
    EXPECT_LE(closedAfter, 10000 * kTick + kTick);
}

}  // namespace
}  // namespace screentest
