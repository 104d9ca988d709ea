// The report under its name only when whole: written beside it, then put in its place through the
// host's file calls, so that a half report never stands under the name.
#pragma once

#include <string>

namespace zorvad::cli {

// Empty when written; otherwise why not (Russian, UTF-8), the old file, if any, as it was.
std::string writeReportFile(const std::string& path, const std::string& content);

}  // namespace zorvad::cli
