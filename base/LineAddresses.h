// The controllers of one line: up to 16, each on its own address 1..16; 0 is the broadcast address.
#pragma once

#include <cstddef>

namespace zorvad {

inline constexpr int kControllers = 16;
// A table with a place for each address, indexed by it: index 0 is the broadcast address or unused.
inline constexpr std::size_t kAddressSlots = kControllers + 1;

constexpr bool isControllerAddress(int address) { return address >= 1 && address <= kControllers; }

}  // namespace zorvad
