#include "cli/report/CheckResult.h"

#include <algorithm>

namespace zorvad::cli {

const char* verdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::Pass: return "пройден";
        case Verdict::Fail: return "не пройден";
        case Verdict::Skip: return "пропущен";
    }
    return "";
}

const char* verdictKey(Verdict verdict) {
    switch (verdict) {
        case Verdict::Pass: return "pass";
        case Verdict::Fail: return "fail";
        case Verdict::Skip: return "skip";
    }
    return "";
}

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
