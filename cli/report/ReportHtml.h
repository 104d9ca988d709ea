// The printable reports: one self-contained HTML file (no script, font or picture from outside),
// in Russian, for A4: one page per controller and a summary page with the signature block.
#pragma once

#include <string>
#include <vector>

#include "cli/report/CheckResult.h"
#include "cli/report/RunRecord.h"

namespace zorvad::cli {

std::string checkReportHtml(const CheckHeader& header, const std::vector<ControllerCheck>& checks, double delayLimitMs,
                            bool interrupted);
std::string runReportHtml(const CheckHeader& header, const std::vector<RunControllerRecord>& controllers,
                          double seconds, int doseMl, bool interrupted);

}  // namespace zorvad::cli
