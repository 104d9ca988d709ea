/*
 * Tags output lines with their device and passes them on at once, except summary rows, which
 * gather in rows_ until summary() prints them in order of arrival.
 */
#include "cli/LineMerge.h"

#include <algorithm>

#include "cli/Json.h"

namespace zorvad::cli {

namespace {

// The run summary's table header and its JSON rows, as runCommand prints them.
constexpr const char* kSummaryHeader = "Адр Циклы Шаг дозы Ошибки Состояние";
// Matched as plain text, so it must keep JsonLine's spelling, with no blank after the colon.
constexpr const char* kSummaryType = "\"type\":\"summary\"";

}  // namespace

std::string tagLine(const std::string& device, const std::string& text) {
    if (text.starts_with("{")) {
        const std::string line = "{\"line\":" + jsonString(device);
        // For device A, {"n":1} becomes {"line":"A","n":1}, and {} becomes {"line":"A"} with no
        // stray comma.
        return text.size() > 1 && text[1] != '}' ? line + "," + text.substr(1) : line + text.substr(1);
    }
    return device + ": " + text;
}

std::string LineMerge::feed(const std::string& device, const std::string& text) {
    const bool begun = std::find(inSummary_.begin(), inSummary_.end(), device) != inSummary_.end();
    // The header itself is not stored; from here on every line of this device is a summary row.
    if (!begun && text == kSummaryHeader) {
        inSummary_.push_back(device);
        textHeader_ = true;
        return {};
    }
    if (begun || (text.starts_with("{") && text.find(kSummaryType) != std::string::npos)) {
        rows_.push_back(tagLine(device, text));
        return {};
    }
    return tagLine(device, text) + "\n";
}

std::string LineMerge::summary() const {
    std::string out;
    if (textHeader_) out += std::string("Линия: ") + kSummaryHeader + "\n";
    for (const std::string& row : rows_) out += row + "\n";
    return out;
}

int worstExit(const std::vector<int>& codes) {
    int worst = 0;
    for (int code : codes) worst = std::max(worst, code);
    return worst;
}

}  // namespace zorvad::cli
