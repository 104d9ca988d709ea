// The eight screen slots that modal windows save the screen into.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorvad {

inline constexpr int kScreenSlots = 8;
inline constexpr std::size_t kScreenSlotBytes = 8192;  // display pages 0 and 1 of the text mode

extern std::array<std::array<std::uint8_t, kScreenSlotBytes>, kScreenSlots> screenPages;

// Copy the screen into slot `page` and back; 1 for a slot that does not exist, else 0.
int saveScreen(int page);
int restoreScreen(int page);

}  // namespace zorvad
