// Held serial input: when it is polled again, and the times its bytes are stamped with.
#include <gtest/gtest.h>

#include "pc/host/InputHold.h"

namespace pc::host {
namespace {

constexpr Nanoseconds ms = kMillisecond;

TEST(InputHold, PolledAgainAtTheHoldsEndOrJustBeforeTheNextEvent) {
    struct Case {
        Nanoseconds heldUntil, nextEvent, release, readAtEvent;
    };
    // readAtEvent: a host that reads its held input once more as the event falls due.
    const Case cases[] = {
        {30 * ms, 100 * ms, 30 * ms, 30 * ms},               // the hold ends first
        {30 * ms, 31 * ms, 31 * ms - kHoldMargin, 30 * ms},  // a tick comes first: read before it
        {30 * ms, 30 * ms, 30 * ms - kHoldMargin, 30 * ms},
        {30 * ms, 29 * ms, 29 * ms - kHoldMargin, 29 * ms},
        {30 * ms, INT64_MAX, 30 * ms, 30 * ms},      // nothing due
        {INT64_MIN, 50 * ms, INT64_MIN, INT64_MIN},  // never held
    };
    for (const Case& c : cases) {
        EXPECT_EQ(holdRelease(c.heldUntil, c.nextEvent), c.release) << c.heldUntil << " " << c.nextEvent;
        EXPECT_EQ(holdReleaseReadAtEvent(c.heldUntil, c.nextEvent), c.readAtEvent) << c.heldUntil << " " << c.nextEvent;
    }
}

TEST(InputHold, BytesReadTogetherCameACharacterApartEndingAtTheRead) {
    constexpr Nanoseconds character = ms;
    struct Case {
        const char* what;
        std::size_t count;
        Nanoseconds notBefore;
        Nanoseconds arrivals[4];
    };
    const Case cases[] = {
        {"one byte: when it was read", 1, 0, {100 * ms}},
        {"a batch ends at the read", 4, 0, {97 * ms, 98 * ms, 99 * ms, 100 * ms}},
        {"none before the previous read", 4, 98 * ms + ms / 2, {98 * ms + ms / 2, 98 * ms + ms / 2, 99 * ms, 100 * ms}},
        {"none before the machine time reached", 2, 100 * ms, {100 * ms, 100 * ms}},
    };
    for (const Case& c : cases)
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(arrivalOf(100 * ms, i, c.count, character, c.notBefore), c.arrivals[i])
                << c.what << ", byte " << i;
}

}  // namespace
}  // namespace pc::host
