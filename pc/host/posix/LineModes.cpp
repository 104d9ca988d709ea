/*
 * Rewrites a caller's termios in place from a baud rate and LCR byte; nothing reaches the device
 * until the caller passes the result to tcsetattr.
 */
#include "pc/host/posix/LineModes.h"

#include <termios.h>

#include <cstdlib>

namespace pc::host {
namespace {

struct Speed {
    int baud;
    speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// The standard rate nearest to what the divisor asks for.
speed_t speedFor(int baud) {
    // Only a strictly smaller distance replaces the best, so a tie keeps the lower rate: 7200 lies
    // 2400 from both 4800 and 9600 and gives B4800.
    const Speed* best = &kSpeeds[0];
    for (const Speed& s : kSpeeds)
        if (std::abs(s.baud - baud) < std::abs(best->baud - baud)) best = &s;
    return best->code;
}

// Indexed by the LCR's low two bits: 0 means five data bits, 3 means eight.
constexpr tcflag_t kDataBits[] = {CS5, CS6, CS7, CS8};

}  // namespace

void setLineModes(termios& modes, int baud, std::uint8_t lineControl) {
    cfmakeraw(&modes);
    // cfmakeraw leaves CS8 set, and stop-bit or flow-control flags may linger from earlier
    // settings; the ORs below need these cleared.
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
    modes.c_cflag |= CLOCAL | CREAD | kDataBits[lineControl & 0x03];
    if (lineControl & kLcrTwoStopBits) modes.c_cflag |= CSTOPB;
    if (lineControl & kLcrParity) {
        modes.c_cflag |= PARENB;
        if (!(lineControl & kLcrEvenParity)) modes.c_cflag |= PARODD;
        if (lineControl & kLcrStickParity) modes.c_cflag |= CMSPAR;  // with PARODD: mark, without: space
    }
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // SimPort's makeRaw sets VMIN to 0 after this call.
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    speed_t speed = speedFor(baud);
    cfsetispeed(&modes, speed);
    cfsetospeed(&modes, speed);
}

}  // namespace pc::host
