// What the broker link counts as unfinished: by message id and session, so that the acknowledgements
// of an earlier session's messages, sent again after a reconnect, never finish this session's.
#include <gtest/gtest.h>

#include "cli/gateway/InFlight.h"

namespace {

using zorvad::cli::InFlight;

TEST(InFlight, AMessageIsOpenUntilItsOwnFinishWhicheverComesFirst) {
    InFlight flight;
    flight.handed(1);
    flight.handed(2);
    EXPECT_EQ(flight.open(), 2u);
    flight.finished(2);
    EXPECT_EQ(flight.open(), 1u);
    // The library's thread may finish a message before the publishing call has returned its id.
    flight.finished(3);
    flight.handed(3);
    EXPECT_EQ(flight.open(), 1u);
    flight.finished(1);
    EXPECT_EQ(flight.open(), 0u);
}

TEST(InFlight, AnEarlierSessionsAcknowledgementsFinishNothingOfTheNewOne) {
    InFlight flight;
    for (int id = 1; id <= 3; ++id) flight.handed(id);
    flight.newSession();
    EXPECT_EQ(flight.open(), 0u);
    flight.handed(4);
    flight.handed(5);
    // 1..3 go again and are acknowledged now: 4 and 5 stay open.
    for (int id = 1; id <= 3; ++id) flight.finished(id);
    EXPECT_EQ(flight.open(), 2u);
    flight.finished(4);
    flight.finished(5);
    EXPECT_EQ(flight.open(), 0u);
    // Nothing of them is left to be taken for an early finish of a later message.
    flight.handed(1);
    EXPECT_EQ(flight.open(), 1u);
}

}  // namespace
