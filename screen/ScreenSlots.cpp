/*
 * Copies the start of video memory into a numbered slot and back, hiding the mouse cursor during
 * each copy so that its image does not get mixed into the cells.
 */
#include "screen/ScreenSlots.h"

#include <algorithm>

#include "pc/Video.h"
#include "screen/MouseCalls.h"

namespace zorvad {

std::array<std::array<std::uint8_t, kScreenSlotBytes>, kScreenSlots> screenPages{};

// Both copies below run the full slot length over video memory with no check of their own.
static_assert(kScreenSlotBytes <= pc::kVideoMemoryBytes);

namespace {

bool validSlot(int page) { return page >= 0 && page < kScreenSlots; }

}  // namespace

int saveScreen(int page) {
    if (!validSlot(page)) return 1;
    hideMouseCursor();
    const std::uint8_t* video = pc::videoMemory();
    std::copy(video, video + kScreenSlotBytes, screenPages[static_cast<std::size_t>(page)].begin());
    showMouseCursor();
    return 0;
}

int restoreScreen(int page) {
    if (!validSlot(page)) return 1;
    hideMouseCursor();
    const auto& slot = screenPages[static_cast<std::size_t>(page)];
    std::copy(slot.begin(), slot.end(), pc::videoMemory());
    showMouseCursor();
    return 0;
}

}  // namespace zorvad
