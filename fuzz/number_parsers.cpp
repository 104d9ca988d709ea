// Arbitrary typed texts for the price, dose and parameter parsers and trimLine: results in
// range, nothing read past the first blank, rejected parameters left as "0000".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "screen/DecimalParsers.h"
#include "screen/LineEditor.h"
#include "screen/ParamsParser.h"
#include "screen/Screen.h"

namespace {

bool isHexUpper(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvad;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line = text.substr(0, text.find('\0'));
    const std::string beforeBlank = line.substr(0, line.find(' '));

    const int price = parsePrice(text);
    if (price < -1 || price > 999999) std::abort();
    if (parsePrice(beforeBlank) != price) std::abort();

    const int dose = parseDose(text);
    if (dose < 0 || dose > 999999) std::abort();
    if (parseDose(beforeBlank) != dose) std::abort();

    const ParsedParams params = parseParams(text);
    if (params.result != 0 && params.result != 1) std::abort();
    for (char c : params.params)
        if (!isHexUpper(c)) std::abort();
    if (params.result == 1 && std::memcmp(params.params.data(), "0000", 4) != 0) std::abort();
    // The text ends at its terminator, as lineBuffer's does.
    if (parseParams(line).params != params.params) std::abort();

    lineBuffer = text;
    const int last = trimLine();
    if (last != static_cast<int>(lineBuffer.size()) - 1) std::abort();
    if (!lineBuffer.empty() && lineBuffer.back() == ' ') std::abort();
    if (line.compare(0, lineBuffer.size(), lineBuffer) != 0) std::abort();
    if (line.find_first_not_of(' ', lineBuffer.size()) != std::string::npos) std::abort();
    return 0;
}
