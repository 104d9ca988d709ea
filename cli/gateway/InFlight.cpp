#include "cli/gateway/InFlight.h"

namespace zorvad::cli {

namespace {

// Messages of ended sessions kept track of at the most: at QoS 0 the library drops what it had not
// written when a session ends, and those never finish.
constexpr std::size_t kMostEarlier = 4096;

}  // namespace

void InFlight::handed(int id) {
    if (early_.erase(id) == 0) open_.insert(id);
}

void InFlight::finished(int id) {
    if (open_.erase(id) != 0 || earlier_.erase(id) != 0) return;
    early_.insert(id);
}

void InFlight::newSession() {
    if (earlier_.size() + open_.size() > kMostEarlier) earlier_.clear();
    earlier_.insert(open_.begin(), open_.end());
    open_.clear();
    early_.clear();
}

}  // namespace zorvad::cli
