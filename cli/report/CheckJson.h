// check --json: one object per controller and one summary object, the same content as the report.
#pragma once

#include <string>
#include <vector>

#include "cli/report/CheckResult.h"

namespace zorvad::cli {

std::string controllerCheckJson(const ControllerCheck& check, double delayLimitMs);
std::string checkSummaryJson(const CheckHeader& header, const std::vector<ControllerCheck>& checks, bool interrupted);

}  // namespace zorvad::cli
