// The messages handed to the broker link and not yet finished (written at QoS 0, acknowledged at
// QoS 1), by the library's message id, for the session that handed them. After a reconnect the
// library sends the last session's unfinished messages again; their acknowledgements finish no
// message of the new session, so that "everything handed in this session is finished" is never
// said early and the spool never lets go of an event the broker has not taken.
#pragma once

#include <cstddef>
#include <unordered_set>

namespace zorvad::cli {

class InFlight {
public:
    // A message was handed over and the library gave it `id`. Its finish may have come first.
    void handed(int id);
    // The library says message `id` is finished.
    void finished(int id);
    // A new session begins: what is open belongs to the sessions before it.
    void newSession();
    // Messages of this session not yet finished.
    std::size_t open() const { return open_.size(); }

private:
    std::unordered_set<int> open_;
    std::unordered_set<int> earlier_;  // open when their session ended
    std::unordered_set<int> early_;    // finished before their handing was known
};

}  // namespace zorvad::cli
