/*
 * Builds a picture of the chain from single broker messages and renders it as a text table or one
 * JSON object per line. FleetView::take is the way in: it splits the topic into station, line and
 * address, reads the payload with the small text scanner jsonField, and updates the map. The lists
 * of controllers to look at are not stored but filtered from that map at each call, as pointers
 * into it, so they must not outlive the view.
 */
#include "cli/gateway/FleetView.h"

#include <algorithm>

#include "cli/Json.h"

namespace zorvad::cli {

namespace {

// The highest controller address a topic may carry; addresses start at 1.
constexpr int kControllers = 16;

// Past one JSON string starting at `at` (its opening quote): the index after its closing quote.
std::size_t pastString(const std::string& text, std::size_t at) {
    for (std::size_t k = at + 1; k < text.size(); ++k) {
        if (text[k] == '\\') {
            // The character after a backslash cannot close the string, so an escaped quote is
            // stepped over.
            ++k;
        } else if (text[k] == '"') {
            return k + 1;
        }
    }
    // No closing quote: the end of the text, which also ends the caller's scan.
    return text.size();
}

// Decodes the JSON escapes of the bytes from `from` up to but not including `to`; the caller
// leaves the quotes out.
std::string unescaped(const std::string& text, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t k = from; k < to; ++k) {
        // A backslash with nothing after it is copied as it stands.
        if (text[k] != '\\' || k + 1 >= to) {
            out += text[k];
            continue;
        }
        const char c = text[++k];
        switch (c) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                unsigned code = 0;
                for (int d = 0; d < 4 && k + 1 < to; ++d) {
                    const char h = text[++k];
                    // Letters are tested from the highest range down, as ASCII puts digits below
                    // capitals and capitals below small letters.
                    code = code * 16 + static_cast<unsigned>(h >= 'a'   ? h - 'a' + 10
                                                             : h >= 'A' ? h - 'A' + 10
                                                                        : h - '0');
                }
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            // An escaped quote, backslash or slash stands for itself.
            default: out += c;
        }
    }
    return out;
}

// Code points, for columns of Cyrillic text.
std::size_t widthOf(const std::string& utf8) {
    // UTF-8 continuation bytes have the top bits 10 and are not counted: "КУ" is four bytes but
    // two columns.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width) {
    const std::size_t used = widthOf(text);
    // The test keeps the unsigned subtraction from wrapping; a text wider than its column stays
    // whole, and the two spaces still part it from the next.
    return text + std::string(width > used ? width - used : 0, ' ') + "  ";
}

std::string statusWord(const std::string& status) {
    if (status == "online") return "в сети";
    if (status == "offline") return "НЕ В СЕТИ";
    // A line can be known from its other messages before any status has come.
    return "?";
}

std::string controllersJson(const std::vector<const FleetController*>& controllers) {
    std::string out = "[";
    for (const FleetController* c : controllers) {
        // More than the opening bracket means an object is already there.
        if (out.size() > 1) out += ",";
        JsonLine one;
        one.field("address", c->address).field("state", c->state).field("stateText", c->stateText);
        one.field("link", c->link).field("time", c->time);
        out += one.object();
    }
    return out + "]";
}

// The map is ordered by address, so the result is too.
std::vector<const FleetController*> those(const FleetLine& line, bool (*wanted)(const FleetController&)) {
    std::vector<const FleetController*> found;
    for (const auto& [address, controller] : line.controllers)
        if (wanted(controller)) found.push_back(&controller);
    return found;
}

// Only the exact word "нет" means no link; a state message without the field counts as linked.
bool linked(const FleetController& c) { return c.link != "нет"; }

}  // namespace

// Walks the text once, counting brackets. Only a string at depth 1 followed by a colon can be the
// key: in {"a":{"time":"x"},"time":"y"} the key "time" gives y, as the first one lies at depth 2.
std::string jsonField(const std::string& object, const std::string& key) {
    int depth = 0;
    for (std::size_t k = 0; k < object.size();) {
        const char c = object[k];
        if (c == '{' || c == '[') {
            ++depth;
            ++k;
        } else if (c == '}' || c == ']') {
            --depth;
            ++k;
        } else if (c == '"') {
            const std::size_t end = pastString(object, k);
            std::size_t after = end;
            while (after < object.size() && object[after] == ' ') ++after;
            const bool isKey = after < object.size() && object[after] == ':';
            if (depth == 1 && isKey && unescaped(object, k + 1, end - 1) == key) {
                std::size_t value = after + 1;
                while (value < object.size() && object[value] == ' ') ++value;
                if (value >= object.size()) return "";
                if (object[value] == '"') return unescaped(object, value + 1, pastString(object, value) - 1);
                // An unquoted value runs to the next comma or closing bracket:
                // {"address":5,"state":"3"} gives 5 for "address".
                std::size_t stop = object.find_first_of(",}]", value);
                if (stop == std::string::npos) stop = object.size();
                return object.substr(value, stop - value);
            }
            // Strings are jumped over whole, so brackets and commas inside them never reach the
            // depth count.
            k = end;
        } else {
            ++k;
        }
    }
    return "";
}

std::vector<const FleetController*> FleetLine::failures() const {
    // The link is tested as well as the state, so no controller is in two of the three lists, and
    // table() can join them without repeats.
    return those(*this, [](const FleetController& c) { return linked(c) && c.state == "6"; });
}
std::vector<const FleetController*> FleetLine::withoutLink() const {
    return those(*this, [](const FleetController& c) { return !linked(c); });
}
std::vector<const FleetController*> FleetLine::dispensing() const {
    return those(*this, [](const FleetController& c) { return linked(c) && c.state == "3"; });
}

const FleetLine* FleetView::take(const ReceivedMessage& message, const std::string& now, bool live) {
    const std::string& topic = message.topic;
    // The slash after the prefix is required, so "zorvad" does not take in "zorvad2/...".
    if (topic.size() <= prefix_.size() + 1 || topic.compare(0, prefix_.size(), prefix_) != 0 ||
        topic[prefix_.size()] != '/')
        return nullptr;
    // PATH/status, PATH/ADDRESS/state, PATH/events, PATH/stats; PATH is STATION/LINE.
    const std::size_t last = topic.rfind('/');
    const std::string kind = topic.substr(last + 1);
    std::string path = topic.substr(0, last);
    int address = 0;
    if (kind == "state") {
        const std::size_t slash = path.rfind('/');
        const std::string level = path.substr(slash + 1);
        // At most two digits, which also keeps std::stoi from throwing.
        if (slash == std::string::npos || level.empty() || level.size() > 2 ||
            level.find_first_not_of("0123456789") != std::string::npos)
            return nullptr;
        address = std::stoi(level);
        if (address < 1 || address > kControllers) return nullptr;
        // Without its address level the path has the form of the other kinds:
        // zorvad/station-0042/line-1/3/state leaves address 3, station "zorvad/station-0042" and
        // line "line-1".
        path.erase(slash);
    } else if (kind != "status" && kind != "events" && kind != "stats") {
        return nullptr;
    }
    const std::size_t split = path.rfind('/');
    if (split == std::string::npos || split == 0) return nullptr;
    const std::string station = path.substr(0, split), lineName = path.substr(split + 1);
    if (kind == "status" && message.payload != "online" && message.payload != "offline") return nullptr;
    // Creates the line at its first message; the checks all come before, so a rejected message
    // adds no empty line.
    FleetLine& line = lines_[{station, lineName}];
    line.station = station;
    line.line = lineName;
    // A status payload is a bare word and carries no time.
    const std::string time = kind == "status" ? std::string() : jsonField(message.payload, "time");
    // Times of one ISO 8601 form sort as text; an empty one is never greater.
    if (time > line.newest) line.newest = time;
    if (kind == "status") {
        // A status that changes while watching, or that comes as it is published, began now.
        if ((live || !message.retained) && message.payload != line.status) line.statusSeen = now;
        // Stored after the comparison above, which needs the old status.
        line.status = message.payload;
    } else if (kind == "state") {
        FleetController& controller = line.controllers[address];
        // Each state message replaces all the fields, so one it lacks becomes empty instead of
        // keeping its old value.
        controller.address = address;
        controller.state = jsonField(message.payload, "state");
        controller.stateText = jsonField(message.payload, "stateText");
        controller.link = jsonField(message.payload, "link");
        controller.time = time;
    }
    return &line;
}

bool FleetView::anyOffline() const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [](const auto& entry) { return entry.second.status == "offline"; });
}

std::string FleetView::json(const FleetLine& line) {
    JsonLine out;
    out.field("type", "fleet").field("station", line.station).field("line", line.line);
    // "sinceExact" tells a reader whether "since" is a change seen or just the newest message
    // time.
    out.field("status", line.status).field("since", line.since()).field("sinceExact", line.sinceExact());
    out.field("controllers", static_cast<int>(line.controllers.size()));
    out.raw("failure", controllersJson(line.failures()));
    out.raw("noLink", controllersJson(line.withoutLink()));
    out.raw("dispensing", controllersJson(line.dispensing()));
    return out.object();
}

std::string FleetView::table() const {
    const std::vector<std::string> header = {"СТАНЦИЯ", "ЛИНИЯ", "СВЯЗЬ", "С", "КУ", "АВАРИЯ", "БЕЗ СВЯЗИ", "ОТПУСК"};
    std::vector<std::vector<std::string>> rows;
    for (const auto& [key, line] : lines_) {
        // "~" marks a start that is only estimated, "-" one with no time at all.
        const std::string since = line.since().empty() ? "-" : (line.sinceExact() ? "" : "~") + line.since();
        rows.push_back({line.station, line.line, statusWord(line.status), since,
                        std::to_string(line.controllers.size()), std::to_string(line.failures().size()),
                        std::to_string(line.withoutLink().size()), std::to_string(line.dispensing().size())});
    }
    std::vector<std::size_t> widths;
    for (const std::string& title : header) widths.push_back(widthOf(title));
    for (const auto& row : rows)
        for (std::size_t k = 0; k < row.size(); ++k) widths[k] = std::max(widths[k], widthOf(row[k]));
    // The last cell is not padded, so rows end without trailing spaces.
    const auto rowText = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t k = 0; k < cells.size(); ++k)
            text += k + 1 < cells.size() ? padded(cells[k], widths[k]) : cells[k];
        return text + "\n";
    };
    std::string out = rowText(header);
    std::size_t offline = 0;
    for (const auto& row : rows) out += rowText(row);
    std::string details;
    for (const auto& [key, line] : lines_) {
        // Counted before the `continue` below, so an offline line with no controllers to show is
        // still in the total.
        if (line.status == "offline") ++offline;
        std::vector<const FleetController*> shown = line.failures();
        for (const FleetController* c : line.withoutLink()) shown.push_back(c);
        for (const FleetController* c : line.dispensing()) shown.push_back(c);
        if (shown.empty()) continue;
        details += "\n" + line.station + "/" + line.line + ":\n";
        for (const FleetController* c : shown) {
            // Without a link the fixed text replaces the state text the message carried.
            const std::string text = c->link == "нет" ? std::string("Нет связи") : c->stateText;
            details += "  " + padded(std::to_string(c->address), 2) + padded(text, 18) + "с " + c->time + "\n";
        }
    }
    out += details;
    out += "\nЛиний: " + std::to_string(lines_.size()) + ", не в сети: " + std::to_string(offline) + "\n";
    return out;
}

}  // namespace zorvad::cli
