// A controller's configuration: its kind, dose step, flow, answers and faults; what --controller
// says of it, and the default line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

enum class Kind { Plain, PlainSilentT, Vegur30, Vegur34, Vegur40, Vegur42, Vegur60, Vegur301, Vegur302, Vegur150 };
// NoStart refuses every start ("5") with status "2"; ShortDose ends each dose at nine tenths of the
// order (down to its step), as a dispenser whose valve shuts early.
enum class Fault { None, Silent, Late, BadCheck, Foreign, Noise, Short, NoStart, ShortDose };

struct ControllerConfig {
    int address = 1;  // 1..16
    Kind kind = Kind::Plain;
    int stepMl = 10;   // dose step in millilitres
    int flowLpm = 40;  // litres a minute
    std::string version = "1.0";
    std::string params = "0000";
    std::uint8_t dip[3] = {0, 0, 0};  // reply bytes 18..20 of "U"
    char circuits = '0';              // reply byte 19 of "T"
    int state = 5;                    // dispenser state 1..7 at start
    int turnaroundMs = 3;
    Fault fault = Fault::None;
};

// "ADDR:KIND[,key=value...]"; on failure returns nullopt and says why in `error`.
std::optional<ControllerConfig> parseControllerSpec(std::string_view spec, std::string& error);
// The documented default line: several controllers showing every kind.
std::vector<ControllerConfig> defaultLine();

}  // namespace sim
