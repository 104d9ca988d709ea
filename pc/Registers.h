// The register block that service calls take and return, with byte halves.
#pragma once

#include <cstdint>

namespace pc {

// Little-endian host: the low byte of each word comes first.
struct Registers {
    union {
        std::uint16_t ax = 0;
        struct { std::uint8_t al, ah; };
    };
    union {
        std::uint16_t bx = 0;
        struct { std::uint8_t bl, bh; };
    };
    union {
        std::uint16_t cx = 0;
        struct { std::uint8_t cl, ch; };
    };
    union {
        std::uint16_t dx = 0;
        struct { std::uint8_t dl, dh; };
    };
    bool zeroFlag = false;   // ZF on return (INT 16h function 01h: set means no key)
    bool carryFlag = false;  // CF on return
};

}  // namespace pc
