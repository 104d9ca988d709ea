/*
 * Estimates each byte's time on the wire by counting back from the read.
 */
#include "cli/monitor/ReadStamps.h"

#include <algorithm>

namespace zorvad::cli {

void ReadStamper::read(const std::uint8_t* bytes, std::size_t count, pc::Nanoseconds readAt,
                       pc::Nanoseconds characterTime, bool waited, std::vector<StampedByte>& out) {
    for (std::size_t k = 0; k < count; ++k) {
        pc::Nanoseconds at = readAt - static_cast<pc::Nanoseconds>(count - 1 - k) * characterTime;
        // Three bytes read at 10 ms, 1 ms a character, get 8, 9, 10; after a last byte at 8 they
        // shift to 9, 10, 11.
        if (any_) at = waited ? last_ + characterTime : std::max(at, last_ + characterTime);
        any_ = true;
        last_ = at;
        out.push_back({bytes[k], at});
    }
}

}  // namespace zorvad::cli
