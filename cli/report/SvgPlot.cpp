/*
 * Draws the dose curve, the delay histogram and the state timeline as inline SVG strings, and the
 * state legend as HTML. Each plot begins with header(), which leaves the svg element open, then
 * appends its shapes and closes the element itself; with too little data it ends through empty()
 * instead. Later shapes cover earlier ones, so the order of the appends is the order of painting.
 * Bands and legend take their colours from one table and therefore agree.
 */
#include "cli/report/SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zorvad::cli {

namespace {

constexpr int kWidth = 330, kHeight = 190;  // user units; the page sets the printed size
// The margins leave a plot area of 280 by 146 units: 330 - 42 - 8 and 190 - 18 - 26.
constexpr int kLeft = 42, kRight = 8, kTop = 18, kBottom = 26;

struct StateLook {
    char state;
    const char* colour;
    const char* name;  // short, for the bands and the legend
};
// The legend lists the states in this order. The entry for no link must stay last, as lookOf()
// falls back on it.
constexpr StateLook kStates[] = {
    {'1', "#9ecae1", "Готовность"},
    {'2', "#fdd0a2", "Остаток дозы"},
    {'3', "#74c476", "Пуск"},
    {'4', "#fdae6b", "Останов"},
    {'5', "#d9d9d9", "Сброс"},
    {'6', "#fb6a4a", "Авария"},
    {'7', "#bcbddc", "До полного бака останов"},
    {0, "#525252", "Нет связи"},
};

const StateLook& lookOf(char state) {
    for (const StateLook& look : kStates)
        if (look.state == state) return look;
    return kStates[std::size(kStates) - 1];
}

// One decimal is enough for coordinates and labels. The decimal mark follows the C locale, which
// has to keep the dot: a comma would split a coordinate in two.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The title goes in unescaped, twice, so it must be a fixed text free of markup characters.
std::string header(const char* title) {
    // Inline in HTML the SVG needs no namespace: the file names nothing outside itself.
    return std::string("<svg viewBox=\"0 0 ") + std::to_string(kWidth) + " " + std::to_string(kHeight) +
           "\" role=\"img\" aria-label=\"" + title + "\"><rect x=\"0\" y=\"0\" width=\"" + std::to_string(kWidth) +
           "\" height=\"" + std::to_string(kHeight) + "\" fill=\"#ffffff\"/><text x=\"" + std::to_string(kWidth / 2) +
           "\" y=\"12\" text-anchor=\"middle\" font-size=\"10\" font-weight=\"bold\">" + title + "</text>";
}

std::string text(double x, double y, const std::string& content, const char* anchor = "middle", int size = 8) {
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"" + anchor + "\" font-size=\"" +
           std::to_string(size) + "\">" + htmlEscaped(content) + "</text>";
}

std::string line(double x1, double y1, double x2, double y2, const char* stroke = "#000000", double width = 0.8) {
    return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) + "\" y2=\"" + number(y2) +
           "\" stroke=\"" + stroke + "\" stroke-width=\"" + number(width) + "\"/>";
}

// SVG allows no negative width or height, so these are raised to zero.
std::string rect(double x, double y, double w, double h, const char* fill) {
    return "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(std::max(w, 0.0)) +
           "\" height=\"" + number(std::max(h, 0.0)) + "\" fill=\"" + fill + "\"/>";
}

// A round step for an axis that reaches `top`.
double niceStep(double top) {
    // The logarithm below needs a positive value; any positive step will do for an empty axis.
    if (top <= 0) return 1;
    const double raw = top / 4;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // Takes the first of 1, 2, 5, 10 times the power that reaches a quarter of the range: for 33
    // the quarter is 8.25, the power 1 and the step 10. That gives about four ticks or fewer.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

// The axes, x from `xFrom` to `xFrom + xTop`, y from 0 to `yTop`.
std::string axes(double xTop, const char* xUnit, double yTop, const char* yUnit, double xFrom = 0) {
    const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
    std::string svg = line(kLeft, kTop, kLeft, kTop + plotH) + line(kLeft, kTop + plotH, kLeft + plotW, kTop + plotH);
    const double xs = niceStep(xTop), ys = niceStep(yTop);
    // The first tick is the first multiple of the step at or after xFrom: from 12 over a range of
    // 33 the step is 10, so ticks stand at offsets 8, 18 and 28, labelled 20, 30 and 40. The small
    // allowance keeps a last tick that rounding pushed just past the end. A range of zero draws no
    // x ticks.
    for (double x = std::ceil(xFrom / xs) * xs - xFrom; x <= xTop + 1e-9 && xTop > 0; x += xs) {
        const double px = kLeft + x / xTop * plotW;
        svg += line(px, kTop + plotH, px, kTop + plotH + 3) + text(px, kTop + plotH + 11, number(xFrom + x));
    }
    for (double y = 0; y <= yTop + 1e-9 && yTop > 0; y += ys) {
        // SVG's y grows downwards, so values are taken off the bottom edge.
        const double py = kTop + plotH - y / yTop * plotH;
        svg += line(kLeft - 3, py, kLeft, py) + text(kLeft - 5, py + 3, number(y), "end");
    }
    svg += text(kLeft + plotW, kHeight - 4, xUnit, "end") + text(4, kTop - 4, yUnit, "start");
    return svg;
}

// Closes the element that header() opened, so the caller returns this as it is.
std::string empty(std::string svg, const char* why) {
    return svg + text(kWidth / 2.0, kHeight / 2.0, why, "middle", 9) + "</svg>";
}

}  // namespace

// Works byte by byte, which UTF-8 permits: no byte of a multi-byte character equals an ASCII one.
// The apostrophe is kept, so attributes holding such text need double quotes.
std::string htmlEscaped(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string dosePlotSvg(const std::vector<DoseSample>& samples) {
    std::string svg = header("Доза во времени");
    if (samples.size() < 2) return empty(svg, "нет данных");
    // From the first Test of the dose steps: the link's Tests before it carry no dose.
    const double xFrom = std::floor(samples.front().seconds);
    // At least 0.1 s, since px() divides by it and all samples may share one time.
    const double xTop = std::max(samples.back().seconds - xFrom, 0.1);
    int most = 0;
    for (const DoseSample& s : samples) most = std::max(most, s.doseMl);
    // A tenth of headroom above the curve: 1000 ml gives an axis up to 1.1 l. The lower bound
    // avoids dividing by zero when no dose was delivered.
    const double yTop = std::max(most / 1000.0, 0.001) * 1.1;
    const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
    auto px = [&](double seconds) { return kLeft + std::clamp((seconds - xFrom) / xTop, 0.0, 1.0) * plotW; };
    auto py = [&](int ml) { return kTop + plotH - ml / 1000.0 / yTop * plotH; };
    // The states as bands, each from its first Test to the next state's.
    std::size_t from = 0;
    // Runs one past the last sample so that the final band is drawn as well; that band ends at the
    // right edge.
    for (std::size_t k = 1; k <= samples.size(); ++k) {
        if (k < samples.size() && samples[k].state == samples[from].state) continue;
        const double x1 = px(samples[from].seconds), x2 = px(k < samples.size() ? samples[k].seconds : xFrom + xTop);
        svg += rect(x1, kTop, x2 - x1, plotH, lookOf(samples[from].state).colour);
        from = k;
    }
    // After the bands, which would otherwise cover the axes; the curve comes on top of both.
    svg += axes(xTop, "с", yTop, "л", xFrom);
    std::string points;
    for (const DoseSample& s : samples) points += number(px(s.seconds)) + "," + number(py(s.doseMl)) + " ";
    svg += "<polyline fill=\"none\" stroke=\"#08306b\" stroke-width=\"1.4\" points=\"" + points + "\"/>";
    return svg + "</svg>";
}

std::string delayHistogramSvg(const std::vector<pc::Nanoseconds>& delays, double limitMs) {
    std::string svg = header("Задержка ответа");
    if (delays.empty()) return empty(svg, "ответов нет");
    const auto [low, high] = std::minmax_element(delays.begin(), delays.end());
    const double lowMs = static_cast<double>(*low) / 1e6, highMs = static_cast<double>(*high) / 1e6;
    // Up to 30 bars of a round width, from a round start below the smallest delay.
    double width = 0.1;
    // Delays from 3.2 to 14.9 ms need 117 bars at 0.1 and 58 at 0.2, but at 0.5 they fit: the
    // start is 3.0 and 11.9 / 0.5 = 23.8.
    for (int k = 0; (highMs - std::floor(lowMs / width) * width) / width > 30; ++k)
        width *= k % 3 == 1 ? 2.5 : 2;  // 0.1, 0.2, 0.5, 1, 2, 5 ...
    const double start = std::floor(lowMs / width) * width;
    // One more than the whole part, so the largest delay has a bar too: 23.8 gives 24.
    const std::size_t bars = static_cast<std::size_t>((highMs - start) / width) + 1;
    std::vector<int> counts(bars, 0);
    // The cap on the index catches a largest delay that rounding would put one bar too far.
    for (pc::Nanoseconds d : delays)
        ++counts[std::min(bars - 1, static_cast<std::size_t>((static_cast<double>(d) / 1e6 - start) / width))];
    const int most = *std::max_element(counts.begin(), counts.end());
    const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
    const double barW = plotW / static_cast<double>(bars);
    for (std::size_t k = 0; k < bars; ++k) {
        // There is at least one delay, so the divisor is above zero. The tallest bar fills 1/1.1
        // of the height, to match the axis below.
        const double h = counts[k] * plotH / (most * 1.1);
        svg += rect(kLeft + static_cast<double>(k) * barW + 0.5, kTop + plotH - h, barW - 1, h, "#4292c6");
    }
    // The zero range turns off the x ticks; the bars' edges get their own labels instead.
    svg += axes(0, "", most * 1.1, "ответов");
    // The bars' edges in milliseconds, a few of them.
    const std::size_t every = std::max<std::size_t>(1, bars / 5);
    // With 24 bars of 0.5 ms from 3.0, every fourth edge is labelled: 3.0, 5.0 and so on to 15.0.
    for (std::size_t k = 0; k <= bars; k += every)
        svg += text(kLeft + static_cast<double>(k) * barW, kTop + plotH + 11,
                    number(start + static_cast<double>(k) * width));
    svg += text(kLeft + plotW, kHeight - 4, "мс; предел " + number(limitMs) + " мс", "end");
    return svg + "</svg>";
}

std::string stateTimelineSvg(const std::vector<StateSpan>& spans, double totalSeconds) {
    std::string svg = header("Состояния за прогон");
    if (spans.empty() || totalSeconds <= 0) return empty(svg, "нет данных");
    const double plotW = kWidth - kLeft - kRight;
    const double bandTop = 40, bandH = 90;
    for (const StateSpan& span : spans) {
        const double x1 = kLeft + std::clamp(span.from / totalSeconds, 0.0, 1.0) * plotW;
        const double x2 = kLeft + std::clamp(span.to / totalSeconds, 0.0, 1.0) * plotW;
        // A minimum width keeps short states visible: one second in an hour's run would be only
        // 0.08 units wide.
        svg += rect(x1, bandTop, std::max(x2 - x1, 0.3), bandH, lookOf(span.state).colour);
    }
    svg += line(kLeft, bandTop + bandH + 4, kLeft + plotW, bandTop + bandH + 4);
    // An hour gives a step of 1000 s, so ticks at 0, 1000, 2000 and 3000.
    const double step = niceStep(totalSeconds);
    for (double x = 0; x <= totalSeconds + 1e-9; x += step) {
        const double px = kLeft + x / totalSeconds * plotW;
        svg += line(px, bandTop + bandH + 4, px, bandTop + bandH + 7) + text(px, bandTop + bandH + 16, number(x));
    }
    svg += text(kLeft + plotW, kHeight - 4, "с", "end");
    return svg + "</svg>";
}

// HTML and not SVG, so it stands beside the plots as a paragraph; the small squares get their size
// from the page's style.
std::string stateLegendHtml() {
    std::string html = "<p class=\"legend\">";
    for (const StateLook& look : kStates)
        html += std::string("<span><i style=\"background:") + look.colour + "\"></i>" + look.name + "</span> ";
    return html + "</p>";
}

}  // namespace zorvad::cli
