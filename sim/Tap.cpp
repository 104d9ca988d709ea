/*
 * Counts each non-empty batch of bytes, then hands it to the writer.
 */
#include "sim/Tap.h"

namespace sim {

void Tap::passed(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return;
    passed_ += static_cast<long long>(bytes.size());
    writer_(bytes);
}

}  // namespace sim
