/*
 * Hands the text's bytes to the host's replace call and reports the outcome as a string.
 */
#include "cli/report/ReportFile.h"

#include <cstdint>

#include "pc/HostFile.h"

namespace zorvad::cli {

std::string writeReportFile(const std::string& path, const std::string& content) {
    std::string reason;
    if (pc::replaceFile(path.c_str(), reinterpret_cast<const std::uint8_t*>(content.data()), content.size(), &reason))
        return {};
    // An empty result would read as success, so a failure without a reason gets a stock text.
    return reason.empty() ? std::string("запись не идёт") : reason;
}

}  // namespace zorvad::cli
