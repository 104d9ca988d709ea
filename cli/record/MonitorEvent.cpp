/*
 * Reads the address a frame names from its two hexadecimal digits, in either case.
 */
#include "cli/record/MonitorEvent.h"

#include "base/LineAddresses.h"

namespace zorvad::cli {

namespace {

int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

int frameAddress(const Frame& frame) {
    const int high = hexDigit(frame[kFrameAddress]);
    const int low = hexDigit(frame[kFrameAddress + 1]);
    if (high < 0 || low < 0) return -1;
    // "10" is 16 and still an address; "11" is 17 and gives -1, like a character that is no digit.
    const int index = high * 16 + low;
    return index <= kControllers ? index : -1;
}

}  // namespace zorvad::cli
