// The four dispenser-parameter characters: plain hexadecimal digits, or fields closed by separators.
#include <algorithm>
#include <string_view>

#include "screen/ParamsParser.h"

namespace zorvad {
namespace {

constexpr std::string_view kSeparators = ",-.:;";
constexpr std::string_view kHexAlphabet = "fedcbaFEDCBA9876543210";
constexpr std::string_view kSkipped = " HhXx";
constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr int kFields = 4;
constexpr int kLargestField = 15;
// A field value saturates here: anything above kLargestField is rejected alike.
constexpr int kFieldCeiling = 1000;

constexpr ParsedParams kRejected{1, {'0', '0', '0', '0'}};

bool contains(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The last four digits typed, right-aligned; the first character outside the alphabet ends it.
ParsedParams parseHexForm(std::string_view text) {
    ParsedParams parsed{0, {'0', '0', '0', '0'}};
    for (char c : text) {
        if (!contains(kHexAlphabet, c)) break;
        std::rotate(parsed.params.begin(), parsed.params.begin() + 1, parsed.params.end());
        parsed.params[kFields - 1] = kUpperHex[hexValue(c)];
    }
    return parsed;
}

ParsedParams parseFieldForm(std::string_view text) {
    ParsedParams parsed{0, {'0', '0', '0', '0'}};
    int stored = 0;
    int value = 0;
    bool pending = false;  // a digit or letter since the last separator
    auto store = [&]() {
        if (value > kLargestField || stored == kFields) return false;
        parsed.params[static_cast<std::size_t>(stored++)] = kUpperHex[value];
        value = 0;
        pending = false;
        return true;
    };
    for (char c : text) {
        if (contains(kSkipped, c)) continue;
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > kFieldCeiling) value = kFieldCeiling;
            pending = true;
        } else if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) {
            if (value != 0) return kRejected;  // a letter only as a field's first significant character
            value = hexValue(c);
            pending = true;
        } else if (contains(kSeparators, c)) {
            if (!store()) return kRejected;
        } else {
            return kRejected;
        }
    }
    // The end of the text closes a last field that has something in it.
    if (pending && !store()) return kRejected;
    return parsed;
}

}  // namespace

ParsedParams parseParams(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    if (text.find_first_of(kSeparators) == std::string_view::npos) return parseHexForm(text);
    return parseFieldForm(text);
}

}  // namespace zorvad
