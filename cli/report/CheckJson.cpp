/*
 * Builds the JSON of the check from finished results and runs no exchange itself.
 * controllerCheckJson nests the steps, dose samples and delays of one controller in a single
 * object, with stepJson making each step. checkSummaryJson counts over the whole list of
 * controllers and gives the overall verdict. Arrays are joined by hand and put in with raw(), so
 * each element must already be valid JSON.
 */
#include "cli/report/CheckJson.h"

#include <cstdio>

#include "cli/ControllerRow.h"
#include "cli/Json.h"
#include "cli/report/CheckFigures.h"

namespace zorvad::cli {

namespace {

std::string stepJson(const CheckStep& step) {
    JsonLine json;
    json.field("id", step.id).field("name", step.name).field("verdict", verdictKey(step.verdict));
    json.field("verdictText", verdictText(step.verdict)).field("reason", step.reason);
    JsonLine figures;
    // The figures' names become the keys of a nested object, their values stay strings.
    for (const auto& [name, value] : step.figures) figures.field(name, value);
    json.raw("figures", figures.object());
    // Frames pass through jsonString before they are joined; a step without evidence gives "[]".
    std::string evidence = "[";
    for (std::size_t k = 0; k < step.evidence.size(); ++k)
        evidence += (k > 0 ? "," : "") + jsonString(step.evidence[k]);
    json.raw("evidence", evidence + "]");
    return json.object();
}

}  // namespace

std::string controllerCheckJson(const ControllerCheck& check, double delayLimitMs) {
    JsonLine json;
    json.field("type", "check").field("address", check.address).field("linked", check.linked);
    json.field("vegur", check.vegur).field("model", check.model).field("modelCode", check.modelCode);
    json.field("version", check.version).field("params", check.params).field("dip", check.dip);
    json.raw("circuits", circuitsJson(check.circuits));
    // Both come from failed(): a skipped step does not spoil conformity, while a missing link or
    // an interruption does.
    json.field("conforms", !check.failed()).field("verdict", check.verdictText());
    json.field("interrupted", check.interrupted).number("seconds", check.seconds, 3);
    std::string steps = "[";
    for (std::size_t k = 0; k < check.steps.size(); ++k) steps += (k > 0 ? "," : "") + stepJson(check.steps[k]);
    json.raw("steps", steps + "]");
    std::string samples = "[";
    for (std::size_t k = 0; k < check.samples.size(); ++k) {
        const DoseSample& s = check.samples[k];
        samples += (k > 0 ? "," : "") + JsonLine()
                                            .number("seconds", s.seconds, 3)
                                            .field("dose", litres(s.doseMl))
                                            .field("state", std::string(1, s.state))
                                            .object();
    }
    json.raw("samples", samples + "]");
    const DelayFigures figures = delayFigures(check.delays);
    JsonLine delays;
    delays.field("count", static_cast<long long>(figures.count));
    // Without delays the four figures are left out rather than shown as 0; the limit and an empty
    // "ms" list still appear.
    if (figures.count > 0) {
        delays.number("minMs", figures.minimum, 3).number("medianMs", figures.median, 3);
        delays.number("p95Ms", figures.p95, 3).number("maxMs", figures.maximum, 3);
    }
    delays.number("limitMs", delayLimitMs, 1);
    // Every delay in the order collected, since delayFigures sorted only its own copy. 3520000 ns
    // is written as 3.520.
    std::string all = "[";
    for (std::size_t k = 0; k < check.delays.size(); ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(check.delays[k]) / 1e6);
        all += (k > 0 ? "," : "") + std::string(text);
    }
    delays.raw("ms", all + "]");
    json.raw("delays", delays.object());
    return json.line();
}

std::string checkSummaryJson(const CheckHeader& header, const std::vector<ControllerCheck>& checks, bool interrupted) {
    int conforming = 0, noLink = 0;
    for (const ControllerCheck& c : checks) {
        // A controller without a link also counts as failed, so it is in noLink and not in
        // conforming.
        conforming += c.failed() ? 0 : 1;
        noLink += c.linked ? 0 : 1;
    }
    // An empty list does not conform, nor does an interrupted run, even when every controller
    // checked so far passed.
    const bool all = !checks.empty() && conforming == static_cast<int>(checks.size()) && !interrupted;
    return JsonLine()
        .field("type", "checkSummary")
        .field("station", header.station)
        .field("operator", header.operatorName)
        .field("device", header.device)
        .field("baud", header.baud)
        .field("time", header.utcTime)
        .field("localTime", header.dateTime)
        .field("version", header.version)
        .field("controllers", static_cast<int>(checks.size()))
        .field("conforming", conforming)
        .field("noLink", noLink)
        .field("interrupted", interrupted)
        .field("conforms", all)
        .field("verdict", all ? "соответствует" : "не соответствует")
        .line();
}

}  // namespace zorvad::cli
