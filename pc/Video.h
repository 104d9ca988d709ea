// Video memory at B8000h (Video.cpp) and the hardware text cursor (BiosVideo.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr std::size_t kScreenBytes = kScreenRows * kScreenColumns * 2;  // 4000
inline constexpr std::size_t kVideoMemoryBytes = 0x8000;                       // B8000h..BFFFFh

// Two bytes a cell: CP866 character, then attribute (text colour bits 0-3, background 4-6).
std::uint8_t* videoMemory();

// The hardware text cursor, as the renderer shows it.
struct HardwareCursor {
    int row = 0;  // 0-based, as the BIOS counts
    int column = 0;
    std::uint8_t startLine = 6, endLine = 7;  // shape; start bit 5 set hides it
    bool visible() const { return (startLine & 0x20) == 0 && startLine <= endLine; }
};
HardwareCursor hardwareCursor();

}  // namespace pc
