// One JSON object on one line, built field by field, for scripts reading the client's output.
#pragma once

#include <string>
#include <string_view>

namespace zorvad::cli {

class JsonLine {
public:
    JsonLine& field(std::string_view key, std::string_view utf8);
    JsonLine& field(std::string_view key, const char* utf8) { return field(key, std::string_view(utf8)); }
    JsonLine& field(std::string_view key, long long number);
    JsonLine& field(std::string_view key, int number) { return field(key, static_cast<long long>(number)); }
    JsonLine& field(std::string_view key, bool value);
    JsonLine& number(std::string_view key, double value, int decimals);
    // A value already in JSON (an array or an object).
    JsonLine& raw(std::string_view key, std::string_view json);
    // The object and a line end.
    std::string line() const { return text_ + "}\n"; }
    // The object without the line end, to nest it.
    std::string object() const { return text_ + "}"; }

private:
    void key(std::string_view name);
    std::string text_ = "{";
};

// A JSON string literal, quotes included.
std::string jsonString(std::string_view utf8);

}  // namespace zorvad::cli
