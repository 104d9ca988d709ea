/*
 * Loops over write() until every byte is out, stepping past partial writes and waiting in poll()
 * while the descriptor is full.
 */
#include "pc/host/posix/WriteAll.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace pc::host {

bool writeAll(int fd, const void* data, std::size_t size, int stallMs) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, next, size);
        if (n > 0) {
            next += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            // stallMs bounds each wait, not the whole call: a later stall gets the full time
            // again.
            if (::poll(&p, 1, stallMs) > 0 && (p.revents & POLLOUT)) continue;
        }
        return false;
    }
    return true;
}

}  // namespace pc::host
