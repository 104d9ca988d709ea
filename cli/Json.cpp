/*
 * Builds the object by appending to text_, which stays without its closing brace until line() or
 * object() adds one to a copy. Every value goes through key() first, which places the comma.
 */
#include "cli/Json.h"

#include <cstdio>

namespace zorvad::cli {

std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void JsonLine::key(std::string_view name) {
    // text_ starts as a lone brace, so a length of 1 means no field yet and no comma.
    if (text_.size() > 1) text_ += ',';
    text_ += jsonString(name);
    text_ += ':';
}

JsonLine& JsonLine::field(std::string_view name, std::string_view utf8) {
    key(name);
    text_ += jsonString(utf8);
    return *this;
}

JsonLine& JsonLine::field(std::string_view name, long long value) {
    key(name);
    text_ += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::field(std::string_view name, bool value) {
    key(name);
    text_ += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::number(std::string_view name, double value, int decimals) {
    key(name);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    text_ += text;
    return *this;
}

JsonLine& JsonLine::raw(std::string_view name, std::string_view json) {
    key(name);
    text_ += json;
    return *this;
}

}  // namespace zorvad::cli
