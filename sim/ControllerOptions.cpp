// "ADDR:KIND[,key=value...]" for --controller, and the default line.
#include "sim/ControllerOptions.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "sim/KindTable.h"

namespace sim {

namespace {

// Turns one command-line controller description into a ControllerConfig, and builds the line of
// controllers that stands in the default table. A description is cut at its first colon into
// address and kind, then at commas into key=value items, each of which is looked up in a key table
// whose entry names the parser for the value. A parser writes its field only once the whole value
// has passed, and reports success as a bool; the caller turns a failure into a Russian message.
// Keys that are not given keep the defaults of ControllerConfig. The default line bypasses this
// parsing and copies its rows field by field.
struct Range {
    long long low;
    long long high;
};

// Accepts plain decimal digits only, and all of the text must be used up, so "12x" fails while
// "007" gives 7. The limit of nine characters keeps the value below 1,000,000,000, so the final
// cast to int cannot overflow.
std::optional<int> parseInteger(std::string_view text, Range range) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a leading minus by itself, so "-0" would pass a range starting at 0 without
    // the sign test. Reading text[0] relies on the empty check above.
    if (ec != std::errc() || end != text.data() + text.size() || text[0] == '-' || text[0] == '+') return std::nullopt;
    if (value < range.low || value > range.high) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return std::nullopt;
}

// The length must match exactly: "101" and "01010" both fail where four digits are wanted.
bool hexDigits(std::string_view value, std::size_t count) {
    return value.size() == count &&
           std::all_of(value.begin(), value.end(), [](char c) { return hexDigit(c).has_value(); });
}

using KeyParser = bool (*)(std::string_view value, ControllerConfig& config);

// A whole number from `low` to `high` into `config.*field`.
template <int ControllerConfig::*field, long long low, long long high>
bool parseNumber(std::string_view value, ControllerConfig& config) {
    const auto v = parseInteger(value, {low, high});
    if (v) config.*field = *v;
    return v.has_value();
}

// Takes one or two digits, a dot and one digit, such as "1.0" or "12.5", the same two shapes that
// versionDigits describes.
bool parseVersion(std::string_view value, ControllerConfig& config) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const bool ok = (value.size() == 3 && digit(value[0]) && value[1] == '.' && digit(value[2])) ||
                    (value.size() == 4 && digit(value[0]) && digit(value[1]) && value[2] == '.' && digit(value[3]));
    if (ok) config.version = std::string(value);
    return ok;
}

bool parseParams(std::string_view value, ControllerConfig& config) {
    if (!hexDigits(value, 4)) return false;
    config.params = std::string(value);
    return true;
}

bool parseDip(std::string_view value, ControllerConfig& config) {
    if (value.size() != 6) return false;
    // The bytes are collected here first, so a bad digit in the last pair leaves config.dip as it
    // was. "5AA53C" gives 0x5A, 0xA5, 0x3C: the first pair is 5 * 16 + 10 = 90.
    std::uint8_t dip[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const auto high = hexDigit(value[2 * i]);
        const auto low = hexDigit(value[2 * i + 1]);
        if (!high || !low) return false;
        dip[i] = static_cast<std::uint8_t>(*high * 16 + *low);
    }
    std::copy(std::begin(dip), std::end(dip), std::begin(config.dip));
    return true;
}

bool parseCircuits(std::string_view value, ControllerConfig& config) {
    // A lower-case digit is kept as given: it shows how the master copes with one.
    if (!hexDigits(value, 1)) return false;
    config.circuits = value[0];
    return true;
}

// "none" is a name in kFaults too, so it parses as a valid value and is not an error.
bool parseFault(std::string_view value, ControllerConfig& config) {
    const auto fault = faultNamed(value);
    if (fault) config.fault = *fault;
    return fault.has_value();
}

struct KeyEntry {
    std::string_view key;
    KeyParser parse;
    std::string_view expected;  // for the error message, in Russian
};

// An entry's position also indexes the duplicate flags in parseControllerSpec. The limits in the
// template arguments and the text beside them are separate, so a change to one needs the other,
// and a new key also belongs in the unknown-key message.
constexpr KeyEntry kKeys[] = {
    {"step", parseNumber<&ControllerConfig::stepMl, 1, 100000>, "миллилитры 1..100000"},
    {"flow", parseNumber<&ControllerConfig::flowLpm, 1, 1000>, "литры в минуту 1..1000"},
    {"version", parseVersion, "Ц.Ц или ЦЦ.Ц"},
    {"params", parseParams, "четыре шестнадцатеричные цифры"},
    {"dip", parseDip, "шесть шестнадцатеричных цифр"},
    {"circuits", parseCircuits, "одна шестнадцатеричная цифра"},
    {"state", parseNumber<&ControllerConfig::state, 1, 7>, "состояние 1..7"},
    {"turnaround", parseNumber<&ControllerConfig::turnaroundMs, 0, 10000>, "миллисекунды 0..10000"},
    {"fault", parseFault, "silent, late, badcheck, foreign, noise, short, nostart, shortdose или none"},
};

}  // namespace

// Stops at the first problem found, going from left to right, and leaves `error` untouched on
// success.
std::optional<ControllerConfig> parseControllerSpec(std::string_view spec, std::string& error) {
    ControllerConfig config;
    const std::size_t colon = spec.find(':');
    if (colon == std::string_view::npos) {
        error = "нужно АДРЕС:ВИД[,ключ=значение...]";
        return std::nullopt;
    }
    // Address 0 is refused because it is kBroadcast, which no single controller can own.
    const auto address = parseInteger(spec.substr(0, colon), {1, 16});
    if (!address) {
        error = "адрес «" + std::string(spec.substr(0, colon)) + "» не из 1..16";
        return std::nullopt;
    }
    config.address = *address;

    std::string_view rest = spec.substr(colon + 1);
    std::size_t comma = rest.find(',');
    // Without a comma the position is npos, and substr then takes the whole rest as the kind name.
    const std::string_view kindName = rest.substr(0, comma);
    const auto kind = kindNamed(kindName);
    if (!kind) {
        error = "неизвестный вид «" + std::string(kindName) +
                "» (plain, plain-silent-t, vegur30, vegur34, vegur40, vegur42, vegur60, vegur301, vegur302, vegur150)";
        return std::nullopt;
    }
    config.kind = *kind;

    bool given[std::size(kKeys)] = {};
    // `comma` is the one before the next item. For "3:vegur30,step=5,flow=60" the first pass takes
    // "step=5" and the second "flow=60", after which find gives npos and the loop ends. A trailing
    // comma still yields an empty item, which fails for want of "=".
    while (comma != std::string_view::npos) {
        rest = rest.substr(comma + 1);
        comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        // The first "=" splits the item; a later one stays in the value and is left to the key's
        // parser.
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos) {
            error = "нужно ключ=значение, а не «" + std::string(item) + "»";
            return std::nullopt;
        }
        const std::string_view key = item.substr(0, equals);
        const std::string_view value = item.substr(equals + 1);
        const KeyEntry* entry = nullptr;
        for (const KeyEntry& e : kKeys)
            if (e.key == key) entry = &e;
        if (!entry) {
            error = "неизвестный ключ «" + std::string(key) +
                    "» (step, flow, version, params, dip, circuits, state, turnaround, fault)";
            return std::nullopt;
        }
        // The entry's distance from the start of kKeys is its index, so each key has its own flag.
        // A repeat is refused even when both values are equal.
        bool& seen = given[static_cast<std::size_t>(entry - kKeys)];
        if (seen) {
            error = "ключ " + std::string(key) + " задан дважды (второй раз «" + std::string(value) + "»)";
            return std::nullopt;
        }
        seen = true;
        if (!entry->parse(value, config)) {
            error = "неправильное значение «" + std::string(value) + "» ключа " + std::string(key) + " (" +
                    std::string(entry->expected) + ")";
            return std::nullopt;
        }
    }
    return config;
}

namespace {

// The texts are views of string literals, which lets the table be constexpr; defaultLine makes the
// owned strings.
struct DefaultController {
    int address;
    Kind kind;
    int stepMl;
    int flowLpm;
    std::string_view version;
    std::string_view params;
    std::uint8_t dip[3];
    char circuits;
    int state;
    Fault fault;
};

// Every kind of row a technician can meet: one controller of every kind on addresses 1..10, each with
// its own dose step (so that the dose-step probe has something to find), flow, version, parameters
// and switches; then a stopped one with the rest of a dose, one in failure, one with a broken check
// byte, and three empty addresses.
constexpr DefaultController kDefaultLine[] = {
    {1, Kind::Plain, 10, 40, "1.0", "0000", {0x00, 0x00, 0x00}, '0', 5, Fault::None},
    {2, Kind::PlainSilentT, 1, 50, "1.0", "0000", {0x00, 0x00, 0x00}, '0', 5, Fault::None},
    {3, Kind::Vegur30, 5, 40, "1.2", "0000", {0x00, 0x00, 0x0F}, '0', 5, Fault::None},
    {4, Kind::Vegur34, 100, 60, "2.1", "1010", {0x00, 0x12, 0x34}, '3', 5, Fault::None},
    {5, Kind::Vegur40, 20, 50, "3.4", "0101", {0x00, 0x80, 0x01}, '5', 5, Fault::None},
    {6, Kind::Vegur42, 50, 40, "4.2", "2000", {0x00, 0xFF, 0x00}, 'A', 5, Fault::None},
    {7, Kind::Vegur60, 1000, 80, "1.6", "0060", {0x00, 0x0F, 0xF0}, 'F', 5, Fault::None},
    {8, Kind::Vegur301, 2, 40, "3.0", "0301", {0x00, 0x55, 0xAA}, '1', 5, Fault::None},
    {9, Kind::Vegur302, 500, 60, "12.5", "0302", {0x5A, 0xA5, 0x3C}, 'C', 5, Fault::None},
    {10, Kind::Vegur150, 10000, 120, "1.5", "0150", {0x00, 0x01, 0x50}, '0', 5, Fault::None},
    {11, Kind::Plain, 2000, 60, "1.0", "0000", {0x00, 0x00, 0x00}, '0', 4, Fault::None},
    {12, Kind::Vegur30, 5000, 90, "2.0", "0000", {0x00, 0x00, 0x00}, '2', 6, Fault::None},
    {13, Kind::Plain, 200, 40, "1.0", "0000", {0x00, 0x00, 0x00}, '0', 5, Fault::BadCheck},
};

}  // namespace

// The rows hold no turnaround, so each controller keeps the 3 ms default. Table order is kept.
std::vector<ControllerConfig> defaultLine() {
    std::vector<ControllerConfig> line;
    for (const DefaultController& d : kDefaultLine) {
        // A fresh config for each row, since the previous one has been moved into the vector.
        ControllerConfig c;
        c.address = d.address;
        c.kind = d.kind;
        c.stepMl = d.stepMl;
        c.flowLpm = d.flowLpm;
        c.version = std::string(d.version);
        c.params = std::string(d.params);
        std::copy(std::begin(d.dip), std::end(d.dip), std::begin(c.dip));
        c.circuits = d.circuits;
        c.state = d.state;
        c.fault = d.fault;
        line.push_back(std::move(c));
    }
    return line;
}

}  // namespace sim
