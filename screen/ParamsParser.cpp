// The four dispenser-parameter characters: plain hexadecimal digits, or fields closed by separators.
#include <cstring>
#include <string_view>

#include "base/CommandDefaults.h"
#include "screen/Parsers.h"
#include "screen/Screen.h"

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

bool contains(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

void clearParams() { std::memcpy(editedParams, "0000", sizeof editedParams); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The last four digits typed, right-aligned; the first character outside the alphabet ends it.
int parseHexForm(std::string_view text) {
    for (char c : text) {
        if (!contains(kHexAlphabet, c)) break;
        std::memmove(editedParams, editedParams + 1, kFields - 1);
        editedParams[kFields - 1] = kUpperHex[hexValue(c)];
    }
    return 0;
}

int reject() {
    clearParams();
    return 1;
}

int parseFieldForm(std::string_view text) {
    int stored = 0;
    int value = 0;
    bool pending = false;  // a digit or letter since the last separator
    auto store = [&]() {
        if (value > kLargestField || stored == kFields) return false;
        editedParams[stored++] = kUpperHex[value];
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
            if (value != 0) return reject();  // a letter only as a field's first significant character
            value = hexValue(c);
            pending = true;
        } else if (contains(kSeparators, c)) {
            if (!store()) return reject();
        } else {
            return reject();
        }
    }
    // The end of the text closes a last field that has something in it.
    if (pending && !store()) return reject();
    return 0;
}

}  // namespace

int parseParams() {
    clearParams();
    const std::string_view text(lineBuffer.c_str(), std::strlen(lineBuffer.c_str()));
    if (text.find_first_of(kSeparators) == std::string_view::npos) return parseHexForm(text);
    return parseFieldForm(text);
}

}  // namespace zorvad
