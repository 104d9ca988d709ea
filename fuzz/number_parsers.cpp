// Arbitrary typed texts for the price, dose and parameter parsers and trimLine: results in
// range, nothing read past the first blank, rejected parameters left as "0000".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/CommandDefaults.h"
#include "screen/LineEditor.h"
#include "screen/Parsers.h"
#include "screen/Screen.h"

namespace {

bool isHexUpper(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvad;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line = text.substr(0, text.find('\0'));
    const std::string beforeBlank = line.substr(0, line.find(' '));

    lineBuffer = text;
    const int price = parsePrice();
    if (price < -1 || price > 999999) std::abort();
    lineBuffer = beforeBlank;
    if (parsePrice() != price) std::abort();

    lineBuffer = text;
    const int dose = parseDose();
    if (dose < 0 || dose > 999999) std::abort();
    lineBuffer = beforeBlank;
    if (parseDose() != dose) std::abort();

    lineBuffer = text;
    const int params = parseParams();
    if (params != 0 && params != 1) std::abort();
    for (char c : editedParams)
        if (!isHexUpper(c)) std::abort();
    if (params == 1 && std::memcmp(editedParams, "0000", 4) != 0) std::abort();
    if (lineBuffer != text) std::abort();  // the parsers only read

    lineBuffer = text;
    const int last = trimLine();
    if (last != static_cast<int>(lineBuffer.size()) - 1) std::abort();
    if (!lineBuffer.empty() && lineBuffer.back() == ' ') std::abort();
    if (line.compare(0, lineBuffer.size(), lineBuffer) != 0) std::abort();
    if (line.find_first_not_of(' ', lineBuffer.size()) != std::string::npos) std::abort();
    return 0;
}
