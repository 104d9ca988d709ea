/*
 * Builds the two printable reports as one string each: the result of a check and the result of a
 * burn-in run. Both follow the same path: one page section per controller, a summary section with
 * the signature block last, then the whole wrapped in the document shell with the inline style.
 * Free text such as names, reasons and frames passes through e() where it is inserted, while the
 * plots and the legend arrive as finished markup and must not be escaped again. The class names in
 * the markup are tied to the style block, so the two have to change together.
 */
#include "cli/report/ReportHtml.h"

#include <cstdio>

#include "cli/report/CheckFigures.h"
#include "cli/report/SvgPlot.h"

namespace zorvad::cli {

namespace {

// Every page holds what it shows whole: no table or plot is cut between pages.
constexpr const char* kStyle = R"(<style>
@page { size: A4; margin: 12mm; }
* { box-sizing: border-box; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 8.5pt; color: #000;
  margin: 0 auto; max-width: 186mm; background: #fff; }
section.page { break-after: page; page-break-after: always; padding: 2mm 0; }
section.page:last-of-type { break-after: auto; page-break-after: auto; }
h1 { font-size: 13pt; margin: 0 0 2mm 0; }
h2 { font-size: 11pt; margin: 3mm 0 1.5mm 0; }
table { border-collapse: collapse; width: 100%; break-inside: avoid; page-break-inside: avoid; margin-bottom: 2mm; }
th, td { border: 0.3mm solid #777; padding: 0.6mm 1.2mm; vertical-align: top; text-align: left; }
th { background: #eee; }
table.head td { border: none; padding: 0.3mm 1.2mm; }
table.steps { table-layout: fixed; }
table.steps tr { break-inside: avoid; page-break-inside: avoid; }
table.steps td { font-size: 7.5pt; line-height: 1.15; padding: 0.4mm 1mm; }
table.steps td.ev { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: 4.5pt; white-space: pre;
  color: #333; border-top: none; padding: 0 1mm 0.4mm 1mm; overflow: hidden; line-height: 1.2; }
table.steps small { color: #333; }
td.nb { border-bottom: none; }
.pass { color: #006d2c; font-weight: bold; }
.fail { color: #b30000; font-weight: bold; }
.skip { color: #555; }
.plots { display: flex; gap: 3mm; break-inside: avoid; page-break-inside: avoid; }
.plots svg { width: 91mm; height: 50mm; border: 0.3mm solid #999; }
svg.wide { width: 186mm; height: 60mm; border: 0.3mm solid #999; break-inside: avoid; }
.verdict { font-size: 12pt; font-weight: bold; margin: 2mm 0; padding: 1.5mm; border: 0.5mm solid #000; }
.verdict.no { color: #b30000; border-color: #b30000; }
.legend { font-size: 7pt; margin: 1mm 0; }
.legend i { display: inline-block; width: 3mm; height: 3mm; margin: 0 1mm 0 2mm; border: 0.2mm solid #777; }
.sign { margin-top: 12mm; break-inside: avoid; page-break-inside: avoid; }
.sign td { border: none; padding: 4mm 2mm; width: 50%; }
.line { display: inline-block; border-bottom: 0.3mm solid #000; width: 60mm; }
ul.fig { margin: 0; padding-left: 3mm; }
</style>)";

// Short because it is used in nearly every concatenation below. Apply it once per text: a second
// pass would show the entities themselves.
std::string e(const std::string& text) { return htmlEscaped(text); }

// Opens both the controller pages and the summaries, so that a sheet taken out of the pile still
// says which station, line and time it belongs to.
std::string headerBlock(const CheckHeader& header) {
    // Gives two cells, label and value, so two calls fill one table row. An empty value prints as
    // a dash; the speed and the program carry fixed text and so are never empty here.
    auto row = [](const char* name, const std::string& value) {
        return "<td><b>" + std::string(name) + "</b></td><td>" + e(value.empty() ? "—" : value) + "</td>";
    };
    return "<table class=\"head\"><tr>" + row("Станция:", header.station) + row("Оператор:", header.operatorName) +
           "</tr><tr>" + row("Линия:", header.device) + row("Скорость:", std::to_string(header.baud) + " бод") +
           "</tr><tr>" + row("Дата и время:", header.dateTime) + row("Программа:", "zorvad-cli " + header.version) +
           "</tr></table>";
}

// A step in two rows: what it found, then the frames that proved it, a request and its reply a line.
std::string stepRow(std::size_t number, const CheckStep& step) {
    // Joined as "name: value" with semicolons: the pairs a=1 and b=2 give "a: 1; b: 2". Stays
    // empty when there are no figures, and then the brackets around it are left out too.
    std::string figures;
    // The identity's figures are the table above the steps.
    if (step.id != "identity")
        for (const auto& [name, value] : step.figures)
            figures += (figures.empty() ? "" : "; ") + e(name) + ": " + e(value);
    std::string evidence;
    for (std::size_t k = 0; k < step.evidence.size(); ++k) {
        // A frame that begins with '>' is a request. The test looks at the raw text, since
        // escaping turns that character into an entity.
        const bool request = !step.evidence[k].empty() && step.evidence[k][0] == '>';
        // A request starts a new line and anything else continues the current one: ">A", "<B",
        // ">C" become the line ">A   <B" and the line ">C". The line breaks and the spaces survive
        // only because the style sets the ev cell to preformatted white space.
        if (k > 0) evidence += request ? "\n" : "   ";
        evidence += e(step.evidence[k]);
    }
    // Drops the lower border of the first row's cells, so that the step and its frames below look
    // like one row.
    const std::string under = evidence.empty() ? "" : " class=\"nb\"";
    // The verdict cell already has a class for its colour, so nb is added inside the same
    // attribute; an element can't carry the attribute twice. The other cells take the ready-made
    // attribute from above.
    std::string html = "<tr><td" + under + ">" + std::to_string(number) + "</td><td" + under + ">" + e(step.name) +
                       "</td><td class=\"" + verdictKey(step.verdict) + (evidence.empty() ? "" : " nb") + "\">" +
                       verdictText(step.verdict) + "</td><td" + under + ">" + e(step.reason) +
                       (figures.empty() ? "" : " <small>(" + figures + ")</small>") + "</td></tr>";
    // The span of four equals the number of columns in the steps table and has to follow it if a
    // column is added.
    if (!evidence.empty()) html += "<tr><td class=\"ev\" colspan=\"4\">" + evidence + "</td></tr>";
    return html;
}

// One section is one controller: identity table, numbered steps, the two plots, the legend and the
// conclusion. The delay limit is only passed on to the histogram, which prints it in its caption.
std::string controllerPage(const CheckHeader& header, const ControllerCheck& c, double limitMs) {
    std::string html = "<section class=\"page\">" + headerBlock(header);
    html += "<h2>КУ ТРК, адрес " + std::to_string(c.address) + "</h2>";
    html += "<table><tr><th>Модель</th><th>Код</th><th>Версия</th><th>Параметры</th><th>DIP</th><th>Цепи</th></tr>";
    html += "<tr><td>" + e(c.model) + "</td><td>" + e(c.modelCode) + "</td><td>" + e(c.version) + "</td><td>" +
            e(c.params) + "</td><td>" + e(c.dip) + "</td><td>" + e(circuitsText(c.circuits)) + "</td></tr></table>";
    // The style gives this table a fixed layout, so the widths here decide the columns whatever
    // the cells hold. They add up to 100%: 4 + 25 + 9 + 62.
    html +=
        "<table class=\"steps\"><colgroup><col style=\"width:4%\"><col style=\"width:25%\">"
        "<col style=\"width:9%\"><col style=\"width:62%\"></colgroup>"
        "<tr><th>№</th><th>Шаг</th><th>Итог</th><th>Результат и данные; под ним кадры обмена</th></tr>";
    // Steps are numbered from 1 in the order in which they are stored.
    for (std::size_t k = 0; k < c.steps.size(); ++k) html += stepRow(k + 1, c.steps[k]);
    html += "</table>";
    // The two plots stand side by side: 91 mm each and a 3 mm gap make 185 mm, just inside the 186
    // mm body.
    html += "<div class=\"plots\">" + dosePlotSvg(c.samples) + delayHistogramSvg(c.delays, limitMs) + "</div>";
    html += stateLegendHtml();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", c.seconds);
    // The extra class turns the box red. The interruption is told separately, since it is a flag
    // of its own beside the verdict.
    html += std::string("<div class=\"verdict") + (c.failed() ? " no" : "") + "\">Заключение: " + c.verdictText();
    if (c.interrupted) html += " (проверка прервана)";
    html += "<small> — проверка заняла " + std::string(seconds) + " с</small></div></section>";
    return html;
}

// Blank lines to be filled in by hand on the printed sheet; only the summary pages carry them.
std::string signature() {
    return "<table class=\"sign\"><tr><td>Проверил: <span class=\"line\"></span></td>"
           "<td>Дата: <span class=\"line\"></span></td></tr>"
           "<tr><td>Подпись: <span class=\"line\"></span></td><td></td></tr></table>";
}

// The title is escaped here, but the body must already be finished markup. The style goes inside
// the head, so the file needs no second one beside it.
std::string document(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\"><title>" + e(title) + "</title>" + kStyle +
           "</head><body>\n" + body + "</body></html>\n";
}

}  // namespace

// Builds the controller pages first, then a second pass over the same checks fills the summary
// table and the overall conclusion.
std::string checkReportHtml(const CheckHeader& header, const std::vector<ControllerCheck>& checks, double delayLimitMs,
                            bool interrupted) {
    std::string body;
    for (const ControllerCheck& c : checks) body += controllerPage(header, c, delayLimitMs) + "\n";
    std::string summary = "<section class=\"page\"><h1>" + e(header.title) + "</h1>" + headerBlock(header);
    summary +=
        "<h2>Сводка</h2><table class=\"steps\"><colgroup><col style=\"width:6%\"><col style=\"width:17%\">"
        "<col style=\"width:7%\"><col style=\"width:8%\"><col style=\"width:8%\"><col style=\"width:9%\">"
        "<col style=\"width:12%\"><col "
        "style=\"width:33%\"></colgroup><tr><th>Адрес</th><th>Модель</th><th>Версия</th><th>Пройдено</th>"
        "<th>Не пройдено</th><th>Пропущено</th><th>Заключение</th><th>Что не так</th></tr>";
    // Starts out false for an empty list or an interrupted check, so neither can end in a positive
    // overall conclusion, even if no controller failed.
    bool all = !checks.empty() && !interrupted;
    for (const ControllerCheck& c : checks) {
        // Indexed by the numeric value of the verdict. The columns below print 0 as passed, 1 as
        // failed and 2 as skipped, so the enumeration must keep that order and have no value
        // beyond 2.
        int counts[3] = {0, 0, 0};
        std::string why;
        for (const CheckStep& s : c.steps) {
            ++counts[static_cast<int>(s.verdict)];
            // The length is tested before adding, so a reason is never cut in the middle: at 390
            // bytes the next one still goes in whole, and after that no more are listed. These are
            // bytes, and a Cyrillic letter takes two in UTF-8. The failed count is not affected by
            // the limit.
            if (s.verdict == Verdict::Fail && why.size() < 400)
                why += (why.empty() ? "" : "; ") + s.name + ": " + s.reason;
        }
        // Added whatever the length reached above, so the interruption is not lost behind a long
        // list of failures.
        if (c.interrupted) why += (why.empty() ? "" : "; ") + std::string("проверка прервана");
        // Once false it stays false: a single failed controller settles the overall conclusion.
        all = all && !c.failed();
        summary += "<tr><td>" + std::to_string(c.address) + "</td><td>" + e(c.model) + "</td><td>" + e(c.version) +
                   "</td><td>" + std::to_string(counts[0]) + "</td><td>" + std::to_string(counts[1]) + "</td><td>" +
                   std::to_string(counts[2]) + "</td><td class=\"" + (c.failed() ? "fail" : "pass") + "\">" +
                   c.verdictText() + "</td><td>" + e(why) + "</td></tr>";
    }
    summary += "</table>";
    summary += std::string("<div class=\"verdict") + (all ? "" : " no") +
               "\">Общее заключение: " + (all ? "соответствует" : "не соответствует") + "</div>";
    summary += signature() + "</section>\n";
    // The summary has to be the last section, because the style lifts the page break only there;
    // otherwise a blank sheet could follow.
    return document(header.title, body + summary);
}

// Same layout as the check's report, but from the run's records: counters, faults by kind and a
// timeline of states instead of steps and frames.
std::string runReportHtml(const CheckHeader& header, const std::vector<RunControllerRecord>& controllers,
                          double seconds, int doseMl, bool interrupted) {
    std::string body;
    char text[64];
    for (const RunControllerRecord& r : controllers) {
        std::string html = "<section class=\"page\">" + headerBlock(header);
        html += "<h2>КУ ТРК, адрес " + std::to_string(r.address) + "</h2><table>";
        // Appends to this controller's html by reference, so the calls must stay between the
        // opening and the closing of the table. Both name and value are escaped.
        auto row = [&html](const std::string& name, const std::string& value) {
            html += "<tr><th>" + e(name) + "</th><td>" + e(value) + "</td></tr>";
        };
        row("Связь", r.answered ? "есть" : "нет");
        row("Циклов пройдено", std::to_string(r.cycles));
        // A step of zero means that none was found, so it is told in words and not as 0 ml.
        row("Шаг дозы", r.doseStepMl > 0 ? std::to_string(r.doseStepMl) + " мл" : "не найден");
        row("Ошибок", std::to_string(r.faults));
        row("Состояние в конце", r.lastState);
        row("Запросов / ответов / без ответа / плохих кадров",
            std::to_string(r.requests) + " / " + std::to_string(r.replies) + " / " + std::to_string(r.unanswered) +
                " / " + std::to_string(r.badFrames));
        // Without known delays the row is left out, since the zeros in the record would read as
        // measured values.
        if (r.delaysKnown) {
            std::snprintf(text, sizeof text, "%.1f / %.1f / %.1f / %.1f мс", r.delayMinMs, r.delayMedianMs,
                          r.delayP95Ms, r.delayMaxMs);
            row("Задержка ответа мин / мед / 95% / макс", text);
        }
        html += "</table><h2>Ошибки по видам</h2><table><tr><th>Ошибка</th><th>Сколько раз</th></tr>";
        // A run without faults still gets a row, so the empty table is not mistaken for a missing
        // result.
        if (r.faultsByKind.empty()) html += "<tr><td>нет</td><td>0</td></tr>";
        for (const auto& [kind, count] : r.faultsByKind)
            html += "<tr><td>" + e(kind) + "</td><td>" + std::to_string(count) + "</td></tr>";
        // Every controller's timeline is scaled to the length of the whole run, not to its own
        // last span, so the pages can be compared.
        html += "</table>" + stateTimelineSvg(r.spans, seconds) + stateLegendHtml() + "</section>\n";
        body += html;
    }
    std::string summary = "<section class=\"page\"><h1>" + e(header.title) + "</h1>" + headerBlock(header);
    // The buffer is used again here; the earlier rows have already copied its text into their
    // strings.
    std::snprintf(text, sizeof text, "%.1f", seconds);
    summary += "<p>Прогон длился " + std::string(text) + " с, доза цикла " + litres(doseMl) + " л" +
               (interrupted ? ", прерван до конца сброса" : "") + ".</p>";
    summary +=
        "<h2>Сводка</h2><table><tr><th>Адрес</th><th>Связь</th><th>Циклы</th><th>Шаг дозы</th><th>Ошибки</th>"
        "<th>Состояние в конце</th></tr>";
    // One line per controller with the main counters; the link's figures and the faults by kind
    // stay on the controller's own page.
    for (const RunControllerRecord& r : controllers)
        summary += "<tr><td>" + std::to_string(r.address) + "</td><td>" + (r.answered ? "есть" : "нет") + "</td><td>" +
                   std::to_string(r.cycles) + "</td><td>" +
                   (r.doseStepMl > 0 ? std::to_string(r.doseStepMl) + " мл" : "—") + "</td><td>" +
                   std::to_string(r.faults) + "</td><td>" + e(r.lastState) + "</td></tr>";
    summary += "</table>" + signature() + "</section>\n";
    return document(header.title, body + summary);
}

}  // namespace zorvad::cli
