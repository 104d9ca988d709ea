// The I/O space: the few port ranges that devices claim; nothing there reads FFh.
#include <vector>

#include "pc/IoPorts.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

struct PortRange {
    std::uint32_t first;
    std::uint32_t end;
    detail::PortHandler handler;
};

// A handful of ranges; the latest mapping of a port wins.
std::vector<PortRange> ranges;

const detail::PortHandler* handlerFor(std::uint16_t port) {
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
        if (port >= r->first && port < r->end) return &r->handler;
    return nullptr;
}

}  // namespace

std::uint8_t inb(std::uint16_t port) {
    const auto* handler = handlerFor(port);
    return handler && handler->read ? handler->read(port) : 0xFF;
}

void outb(std::uint16_t port, std::uint8_t value) {
    const auto* handler = handlerFor(port);
    if (handler && handler->write) handler->write(port, value);
}

namespace detail {

void mapPorts(std::uint16_t first, std::uint16_t count, PortHandler handler) {
    if (count == 0) return;
    ranges.push_back({first, static_cast<std::uint32_t>(first) + count, handler});
}

void resetIoPorts() { ranges.clear(); }

}  // namespace detail
}  // namespace pc
