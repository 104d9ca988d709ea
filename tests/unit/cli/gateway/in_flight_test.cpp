// What the broker link counts as unfinished: by message id and session, so that the acknowledgements
// of an earlier session's messages, sent again after a reconnect, never finish this session's.
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>

#include "cli/gateway/InFlight.h"

namespace {

using zorvad::cli::InFlight;

enum class Step { Handed, Finished, NewSession };

struct Move {
    Step step;
    int id;
    std::size_t openAfter;
};

void play(std::initializer_list<Move> moves) {
    InFlight flight;
    int n = 0;
    for (const Move& m : moves) {
        if (m.step == Step::Handed) flight.handed(m.id);
        if (m.step == Step::Finished) flight.finished(m.id);
        if (m.step == Step::NewSession) flight.newSession();
        EXPECT_EQ(flight.open(), m.openAfter) << "after move " << n;
        ++n;
    }
}

TEST(InFlight, AMessageIsOpenUntilItsOwnFinishWhicheverComesFirst) {
    play({{Step::Handed, 1, 1},
          {Step::Handed, 2, 2},
          {Step::Finished, 2, 1},
          // The library's thread may finish a message before the publishing call has returned its id.
          {Step::Finished, 3, 1},
          {Step::Handed, 3, 1},
          {Step::Finished, 1, 0}});
}

TEST(InFlight, AnEarlierSessionsAcknowledgementsFinishNothingOfTheNewOne) {
    play({{Step::Handed, 1, 1},
          {Step::Handed, 2, 2},
          {Step::Handed, 3, 3},
          {Step::NewSession, 0, 0},
          {Step::Handed, 4, 1},
          {Step::Handed, 5, 2},
          // 1..3 go again and are acknowledged now: 4 and 5 stay open.
          {Step::Finished, 1, 2},
          {Step::Finished, 2, 2},
          {Step::Finished, 3, 2},
          {Step::Finished, 4, 1},
          {Step::Finished, 5, 0},
          // Nothing of them is left to be taken for an early finish of a later message.
          {Step::Handed, 1, 1}});
}

}  // namespace
