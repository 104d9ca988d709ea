#include "cli/report/CheckResult.h"

#include <algorithm>

namespace zorvad::cli {

namespace {

struct VerdictName {
    Verdict verdict;
    const char* key;   // JSON, and the report's style class
    const char* text;  // as a person reads it
};
constexpr VerdictName kVerdictNames[] = {
    {Verdict::Pass, "pass", "пройден"},
    {Verdict::Fail, "fail", "не пройден"},
    {Verdict::Skip, "skip", "пропущен"},
};
constexpr VerdictName kNoName = {Verdict::Skip, "", ""};

const VerdictName& verdictName(Verdict verdict) {
    for (const VerdictName& n : kVerdictNames)
        if (n.verdict == verdict) return n;
    return kNoName;
}

}  // namespace

const char* verdictText(Verdict verdict) { return verdictName(verdict).text; }
const char* verdictKey(Verdict verdict) { return verdictName(verdict).key; }

const CheckStep* ControllerCheck::step(const std::string& id) const {
    const auto found = std::find_if(steps.begin(), steps.end(), [&](const CheckStep& s) { return s.id == id; });
    return found == steps.end() ? nullptr : &*found;
}

// A controller without a link, or one whose check was cut short, is not shown to conform.
bool ControllerCheck::failed() const {
    if (!linked || interrupted) return true;
    return std::any_of(steps.begin(), steps.end(), [](const CheckStep& s) { return s.verdict == Verdict::Fail; });
}

const char* ControllerCheck::verdictText() const { return failed() ? "не соответствует" : "соответствует"; }

}  // namespace zorvad::cli
