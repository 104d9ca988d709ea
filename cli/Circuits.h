// The four circuits a ВЕГУР controller reports, in the order of their bits: how JSON names them and
// how a person reads them.
#pragma once

#include <array>

namespace zorvad::cli {

struct Circuit {
    const char* key;  // JSON
    const char* zeroKey;
    const char* oneKey;
    const char* name;  // Russian, UTF-8
    const char* zeroText;
    const char* oneText;
};

// The circuits' bits in order: start/stop button, counting pulses, dispenser start, valve.
inline constexpr std::array<Circuit, 4> kCircuits = {{
    {"startStopButton", "closed", "open", "кнопка ПУСК/СТОП", "замкнута", "разомкнута"},
    {"countingPulses", "closed", "open", "счётные импульсы", "замкнута", "разомкнута"},
    {"startSignal", "off", "on", "ПУСК КОЛОНКИ", "выключен", "включен"},
    {"valveSignal", "off", "on", "клапан", "выключен", "включен"},
}};

}  // namespace zorvad::cli
