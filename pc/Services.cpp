// callService: the BIOS, DOS and mouse-driver services by their interrupt numbers.
#include <array>

#include "pc/Interrupts.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

struct Service {
    int vector;
    void (*run)(Registers&);
};

constexpr std::array<Service, 5> kServices{{
    {kVectorVideo, detail::videoService},
    {kVectorSerial, detail::serialService},
    {kVectorKeyboard, detail::keyboardService},
    {kVectorDos, detail::dosService},
    {kVectorMouse, detail::mouseService},
}};

}  // namespace

void callService(int vector, Registers& regs) {
    for (const auto& service : kServices)
        if (service.vector == vector) {
            service.run(regs);
            return;
        }
    // No service there: the registers come back as they went.
}

}  // namespace pc
