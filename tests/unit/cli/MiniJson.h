// Reads back one JSON line of the client: objects, arrays, strings, numbers, true, false, null.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace clitest {

// The type tells which one of the other members holds the value; the rest keep their defaults.
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // Throws on a missing field instead of adding an empty one as std::map would, so a test fails
    // with the field's name. A value that is not an object has no fields and throws too.
    const Json& operator[](const std::string& key) const {
        auto it = fields.find(key);
        if (it == fields.end()) throw std::runtime_error("no field " + key);
        return it->second;
    }
    bool has(const std::string& key) const { return fields.count(key) != 0; }
};

// A recursive descent over one string: at_ is the shared position, and each method leaves it just
// past what it has consumed. Errors leave by exception, so no half-read value is returned.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : s_(text) {}

    // The whole line must be one value.
    Json readAll() {
        Json value = read();
        blanks();
        if (at_ != s_.size()) fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& why) {
        throw std::runtime_error(why + " at " + std::to_string(at_) + " in " + s_);
    }
    void blanks() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n')) ++at_;
    }
    // Skips blanks first, then moves on only if the character matches, so it can probe for a comma
    // or a closing bracket.
    bool take(char c) {
        blanks();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail(std::string("expected ") + c);
    }
    std::string string() {
        expect('"');
        std::string out;
        while (at_ < s_.size() && s_[at_] != '"') {
            char c = s_[at_++];
            // Without the cast, bytes of UTF-8 text could be negative as char and be refused as
            // control characters.
            if (static_cast<unsigned char>(c) < 0x20) fail("raw control character");
            if (c == '\\') {
                if (at_ >= s_.size()) fail("cut escape");
                char e = s_[at_++];
                if (e == 'u') {
                    if (at_ + 4 > s_.size()) fail("cut \\u");
                    // The four hex digits become one byte: 001b gives 1Bh.
                    out += static_cast<char>(std::stoi(s_.substr(at_, 4), nullptr, 16));
                    at_ += 4;
                } else if (e == '"' || e == '\\' || e == '/') {
                    out += e;
                } else {
                    // Reached by the short escapes as well, such as a backslash followed by n.
                    fail("unknown escape");
                }
            } else {
                out += c;
            }
        }
        expect('"');
        return out;
    }
    Json read() {
        blanks();
        Json v;
        if (at_ >= s_.size()) fail("no value");
        const char c = s_[at_];
        if (c == '{') {
            ++at_;
            v.type = Json::Type::Object;
            // The empty object is settled here, since the loop demands a field on each turn; a
            // comma before the closing brace therefore fails in string().
            if (take('}')) return v;
            do {
                blanks();
                std::string key = string();
                expect(':');
                // The map would silently keep only the later value.
                if (v.fields.count(key)) fail("field twice: " + key);
                v.fields[key] = read();
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            ++at_;
            v.type = Json::Type::Array;
            if (take(']')) return v;
            do v.items.push_back(read());
            while (take(','));
            expect(']');
        } else if (c == '"') {
            v.type = Json::Type::String;
            v.text = string();
        } else if (s_.compare(at_, 4, "true") == 0 || s_.compare(at_, 5, "false") == 0) {
            v.type = Json::Type::Bool;
            v.boolean = s_[at_] == 't';
            at_ += v.boolean ? 4 : 5;
        } else if (s_.compare(at_, 4, "null") == 0) {
            // The type is already Null by default.
            at_ += 4;
        } else {
            std::size_t used = 0;
            v.type = Json::Type::Number;
            // Whatever is left must be a number: stod() throws if it finds none, and otherwise
            // reports how many characters it used.
            v.number = std::stod(s_.substr(at_), &used);
            at_ += used;
        }
        return v;
    }

    std::string s_;
    std::size_t at_ = 0;
};

inline Json parseJson(const std::string& line) { return JsonReader(line).readAll(); }

}  // namespace clitest
