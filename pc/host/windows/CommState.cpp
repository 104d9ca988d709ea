// The DCB from the UART's line format.
#include "pc/host/windows/CommState.h"

#include "pc/host/LineFormat.h"

namespace pc::host {

void setCommFormat(DCB& dcb, int baud, std::uint8_t lineControl) {
    std::uint8_t lcr = lineControl & 0x3F;  // the divisor latch and break bits are not the line's format
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = static_cast<BYTE>(5 + (lcr & 0x03));
    if (!(lcr & kLcrParity))
        dcb.Parity = NOPARITY;
    else if (lcr & kLcrStickParity)
        dcb.Parity = (lcr & kLcrEvenParity) ? SPACEPARITY : MARKPARITY;
    else
        dcb.Parity = (lcr & kLcrEvenParity) ? EVENPARITY : ODDPARITY;
    dcb.fParity = (lcr & kLcrParity) ? TRUE : FALSE;
    dcb.StopBits = (lcr & kLcrTwoStopBits) ? ((lcr & 0x03) == 0 ? ONE5STOPBITS : TWOSTOPBITS) : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fAbortOnError = FALSE;
}

}  // namespace pc::host
