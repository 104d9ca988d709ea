// The register block that service calls take and return, with byte halves.
#pragma once

#include <cstdint>

namespace pc {

// The low (al) or high (ah) byte of a 16-bit register, read and written as a byte of its own.
// It works on the word by shifts, so it does not depend on the host's byte order or on reading
// one member of a union through another.
class ByteHalf {
public:
    ByteHalf(std::uint16_t& word, int shift) : word_(&word), shift_(shift) {}
    ByteHalf(const ByteHalf&) = delete;
    ByteHalf& operator=(const ByteHalf& other) { return *this = static_cast<std::uint8_t>(other); }

    operator std::uint8_t() const { return static_cast<std::uint8_t>(*word_ >> shift_); }
    ByteHalf& operator=(std::uint8_t value) {
        const auto keep = static_cast<std::uint16_t>(*word_ & ~(0xFF << shift_));
        *word_ = static_cast<std::uint16_t>(keep | value << shift_);
        return *this;
    }
    ByteHalf& operator|=(std::uint8_t value) { return *this = static_cast<std::uint8_t>(*this | value); }
    ByteHalf& operator&=(std::uint8_t value) { return *this = static_cast<std::uint8_t>(*this & value); }
    ByteHalf& operator^=(std::uint8_t value) { return *this = static_cast<std::uint8_t>(*this ^ value); }
    ByteHalf& operator+=(std::uint8_t value) { return *this = static_cast<std::uint8_t>(*this + value); }
    ByteHalf& operator-=(std::uint8_t value) { return *this = static_cast<std::uint8_t>(*this - value); }

private:
    std::uint16_t* word_;
    int shift_;
};

struct Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    ByteHalf al{ax, 0}, ah{ax, 8};
    ByteHalf bl{bx, 0}, bh{bx, 8};
    ByteHalf cl{cx, 0}, ch{cx, 8};
    ByteHalf dl{dx, 0}, dh{dx, 8};
    bool zeroFlag = false;   // ZF on return (INT 16h function 01h: set means no key)
    bool carryFlag = false;  // CF on return

    Registers() = default;
    // A copy's halves are those of its own words.
    Registers(const Registers& other)
        : ax(other.ax),
          bx(other.bx),
          cx(other.cx),
          dx(other.dx),
          zeroFlag(other.zeroFlag),
          carryFlag(other.carryFlag) {}
    Registers& operator=(const Registers& other) {
        ax = other.ax;
        bx = other.bx;
        cx = other.cx;
        dx = other.dx;
        zeroFlag = other.zeroFlag;
        carryFlag = other.carryFlag;
        return *this;
    }
};

}  // namespace pc
