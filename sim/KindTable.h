// What each controller kind and each fault is called, and what a kind answers.
#pragma once

#include <optional>
#include <string_view>

#include "sim/Simulator.h"

namespace sim {

struct KindInfo {
    Kind kind;
    std::string_view name;  // as --controller spells it
    int modelCode;          // "U" reply bytes 5..7; 0 for plain controllers
    bool vegur;             // knows "T", "8" and "U"
    bool silentExtended;    // does not answer "T", "8" or "U" at all
};

inline constexpr KindInfo kKinds[] = {
    {Kind::Plain, "plain", 0, false, false},        {Kind::PlainSilentT, "plain-silent-t", 0, false, true},
    {Kind::Vegur30, "vegur30", 30, true, false},    {Kind::Vegur34, "vegur34", 34, true, false},
    {Kind::Vegur40, "vegur40", 40, true, false},    {Kind::Vegur42, "vegur42", 42, true, false},
    {Kind::Vegur60, "vegur60", 60, true, false},    {Kind::Vegur301, "vegur301", 301, true, false},
    {Kind::Vegur302, "vegur302", 302, true, false}, {Kind::Vegur150, "vegur150", 150, true, false},
};

struct FaultInfo {
    Fault fault;
    std::string_view name;
};

inline constexpr FaultInfo kFaults[] = {
    {Fault::None, "none"},         {Fault::Silent, "silent"},   {Fault::Late, "late"},
    {Fault::BadCheck, "badcheck"}, {Fault::Foreign, "foreign"}, {Fault::Noise, "noise"},
    {Fault::Short, "short"},       {Fault::NoStart, "nostart"}, {Fault::ShortDose, "shortdose"},
};

constexpr const KindInfo& kindInfo(Kind kind) {
    for (const KindInfo& info : kKinds)
        if (info.kind == kind) return info;
    return kKinds[0];
}

constexpr std::optional<Kind> kindNamed(std::string_view name) {
    for (const KindInfo& info : kKinds)
        if (info.name == name) return info.kind;
    return std::nullopt;
}

constexpr std::string_view faultName(Fault fault) {
    for (const FaultInfo& info : kFaults)
        if (info.fault == fault) return info.name;
    return "none";
}

constexpr std::optional<Fault> faultNamed(std::string_view name) {
    for (const FaultInfo& info : kFaults)
        if (info.name == name) return info.fault;
    return std::nullopt;
}

}  // namespace sim
