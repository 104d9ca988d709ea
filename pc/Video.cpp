// Text memory at B8000h, the mark that tells the renderer to look, and the video part's reset.
#include <array>
#include <cstring>

#include "pc/Video.h"
#include "pc/internal/Devices.h"
#include "pc/internal/Video.h"

namespace pc {
namespace {

constexpr std::uint8_t kBlank = 0x20;
constexpr std::uint8_t kGreyOnBlack = 0x07;

std::array<std::uint8_t, kVideoMemoryBytes> memory{};
bool changed = true;
// The screen as the renderer last took it: the program also copies into text memory
// directly (screen slots), which no mark tells of.
std::array<std::uint8_t, kScreenBytes> taken{};

}  // namespace

std::uint8_t* videoMemory() { return memory.data(); }

namespace detail {

void videoChanged() { changed = true; }

bool takeVideoChanged() {
    bool differs = std::memcmp(taken.data(), memory.data(), kScreenBytes) != 0;
    if (differs) std::memcpy(taken.data(), memory.data(), kScreenBytes);
    bool result = changed || differs;
    changed = false;
    return result;
}

void blankTextMemory() {
    for (std::size_t i = 0; i < memory.size(); i += 2) {
        memory[i] = kBlank;
        memory[i + 1] = kGreyOnBlack;
    }
    videoChanged();
}

void resetVideo() {
    // Mode 3 as the BIOS sets it.
    blankTextMemory();
    resetCursor();
    resetTextOutput();
    videoChanged();
}

}  // namespace detail
}  // namespace pc
