/*
 * Turns the command line into a ClientOptions, or into a Russian sentence saying why it was
 * refused. One table drives it: the scanner sees the specs, and each argument it finds leads back
 * to its row, whose setter checks and stores the value. The setters wait until the subcommand is
 * known, because it decides which options are allowed. Checks that span several options or the
 * positional arguments come last. A failure travels up as an optional string, where nullopt means
 * success. The help text is written by hand and does not follow the table.
 */
#include "cli/ClientOptions.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "base/BoundedDecimal.h"
#include "base/LineAddresses.h"
#include "base/SpeedTable.h"
#include "cli/monitor/MonitorPairing.h"
#include "modes/CommandTable.h"
#include "pc/ComDevices.h"
#include "pc/HostUsage.h"
#include "pc/LongOptions.h"
#include "screen/DecimalParsers.h"
#include "screen/ParamsParser.h"

namespace zorvad::cli {

namespace {

// Stays below 2^31, so a count accepted by parseCount also fits a 32-bit int or long, which the
// cast in setCount depends on.
constexpr long kLargestCount = 1'000'000'000;

// Pairs a word a person types with the character the rest of the program knows the command by.
// commandOfName searches these before it tries single characters.
struct CommandName {
    const char* name;
    char command;
};

// The Commands mode's commands by name; the command characters themselves are accepted too.
constexpr CommandName kCommandNames[] = {
    {"test", '4'},          {"dose", '1'},      {"start", '5'},        {"stop", '6'},
    {"reset", '7'},         {"full-tank", '9'}, {"general-stop", '0'}, {"setup", '3'},
    {"extended-test", 'T'}, {"params", '8'},    {"version", 'U'},
};

// parseClientOptions compares the first positional argument with these names. A subcommand without
// a row here cannot be reached from the command line.
struct SubcommandName {
    const char* name;
    Subcommand subcommand;
};
constexpr SubcommandName kSubcommands[] = {
    {"scan", Subcommand::Scan},       {"send", Subcommand::Send},       {"watch", Subcommand::Watch},
    {"run", Subcommand::Run},         {"monitor", Subcommand::Monitor}, {"check", Subcommand::Check},
    {"convert", Subcommand::Convert}, {"fleet", Subcommand::Fleet},
};

// One bit a subcommand, so that a row can join several with |. Any is zero and shares no bit with
// anything, so it needs its own test before the mask is tried. Scan has no bit because no option
// belongs to it alone.
enum Only : unsigned {
    Any = 0,
    OnlySend = 1,
    OnlyWatch = 2,
    OnlyRun = 4,
    OnlyMonitor = 8,
    OnlyCheck = 16,
    OnlyConvert = 32,
    OnlyFleet = 64,
};

// The refusal in setTests spells this limit out in its text, so the two change together.
constexpr long kMostTests = 10000;
// Counted in bytes, not letters: a Cyrillic letter takes two bytes in UTF-8, so a purely Cyrillic
// text may have 100 of them.
constexpr std::size_t kLongestHeaderText = 200;
constexpr int kMostMillilitres = 999999;

// A reply later than the exchange's time-out is no reply for the link, whatever the window says:
// the window is held to whole milliseconds within it.
long longestReplyWindowMs() { return static_cast<long>(exchangeTimeout() / pc::kMillisecond); }

// Zero, the answer for scan, matches no mask, so scan accepts just the options marked Any. A new
// subcommand needs a case here, or every option restricted to it would be refused.
unsigned onlyOf(Subcommand subcommand) {
    switch (subcommand) {
        case Subcommand::Send: return OnlySend;
        case Subcommand::Watch: return OnlyWatch;
        case Subcommand::Run: return OnlyRun;
        case Subcommand::Monitor: return OnlyMonitor;
        case Subcommand::Check: return OnlyCheck;
        case Subcommand::Convert: return OnlyConvert;
        case Subcommand::Fleet: return OnlyFleet;
        default: return 0;
    }
}

// The program's parsers also take text after a blank or after the last fraction digit they read,
// which a script's argument must not have.
bool isDecimalWithOneSeparator(const std::string& text) {
    // Only the shape is checked here, not the size: the callers leave ranges to the parser that
    // follows or check them themselves.
    int separators = 0;
    int digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' || c == ',') {
            ++separators;
        } else {
            return false;
        }
    }
    // "10." and ",5" pass, as they have a digit and a single separator. "." has no digit and
    // "1.2.3" has two separators; a sign or a blank has already failed in the loop.
    return digits > 0 && separators <= 1;
}

// The shape is checked before the program's own parser sees the text, and `price` is written only
// on success.
std::optional<std::string> parsePriceText(const std::string& text, int& price) {
    if (!isDecimalWithOneSeparator(text)) return "неправильная цена «" + text + "»: нужно число, например 8.00";
    const int value = parsePrice(text);
    // With the shape already checked, a negative result is reported as a price over the limit.
    if (value < 0) return "цена «" + text + "» больше 9999.99";
    // parsePrice can give zero for a text that is not a zero price. Only a text made of zeros and
    // separators, such as "0.00", may therefore mean zero; a zero from a text with any other digit
    // is refused.
    const bool allZero = std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '.' || c == ','; });
    if (value == 0 && !allZero) return "неправильная цена «" + text + "»";
    price = value;
    return std::nullopt;
}

// Zero from parseDose covers both a zero dose and a text it could not read, so the two share one
// refusal, and unlike the price a dose of zero is not accepted.
std::optional<std::string> parseDoseText(const std::string& text, int& dose) {
    if (!isDecimalWithOneSeparator(text)) return "неправильная доза «" + text + "»: нужно число литров, например 10.";
    const int value = parseDose(text);
    if (value == 0) return "нулевая или неправильная доза «" + text + "» (до 999.999 л)";
    dose = value;
    return std::nullopt;
}

// Two notations are taken: fields with separators, or up to four hexadecimal digits such as "01F".
// A single separator anywhere selects the field form.
std::optional<std::string> parseParamsText(const std::string& text, std::array<char, 4>& params) {
    const bool fieldForm = text.find_first_of(",-.:;") != std::string::npos;
    // The hexadecimal form of the program never fails; a script gets a clear refusal instead.
    const bool hexForm = !text.empty() && text.size() <= 4 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    // Empty text is neither form and stops here, before parseParams could take it for a value.
    if (!fieldForm && !hexForm)
        return "неправильные параметры ТРК «" + text + "»: до четырёх шестнадцатеричных цифр или поля через запятую";
    const ParsedParams parsed = parseParams(text);
    // A field form may have the right characters and still be wrong inside. `params` keeps its
    // earlier contents then.
    if (parsed.result != 0) return "неправильные параметры ТРК «" + text + "»";
    params = parsed.params;
    return std::nullopt;
}

// Ten digits is exactly the length of the largest count, so 1000000000 itself can be typed. The
// lower bound is the caller's: 1 where a count of none makes no sense, 0 where it does.
std::optional<long> parseCount(const std::string& text, long lowest) {
    return parseBoundedDecimal<long>(text, {.digits = 10, .lowest = lowest, .highest = kLargestCount});
}

// Seconds as a script gives them: "10", "1.5", "0.25" (a point, up to three decimals).
std::optional<double> parseSeconds(const std::string& text) {
    // Without a point, find gives npos and substr(0, npos) takes the whole text, so "10" needs no
    // branch of its own.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    // Both sides of a point must have digits: "5." and ".5" are refused, and so is "1.2345" with
    // its fourth decimal.
    if (whole.empty() || fraction.size() > 3 || (point != std::string::npos && fraction.empty())) return std::nullopt;
    const auto seconds = parseCount(whole, 0);
    if (!seconds) return std::nullopt;
    long thousandths = 0;
    // Missing decimals count as zeros, which keeps the place value: for "1.5" the sum goes 5, 50,
    // 500, giving 1 + 0.5 seconds. The digits are checked here because parseCount saw only the
    // whole part.
    for (std::size_t k = 0; k < 3; ++k) {
        const char c = k < fraction.size() ? fraction[k] : '0';
        if (c < '0' || c > '9') return std::nullopt;
        thousandths = thousandths * 10 + (c - '0');
    }
    // A length of zero, "0" or "0.000", is refused like a malformed one.
    if (*seconds == 0 && thousandths == 0) return std::nullopt;
    return static_cast<double>(*seconds) + static_cast<double>(thousandths) / 1000.0;
}

// Address 0 does not pass: parseClientOptions handles it separately, for the general stop alone.
// Taking a view lets the callers hand over a part of a longer argument without a copy.
std::optional<int> parseAddress(std::string_view text) {
    return parseBoundedDecimal<int>(text, {.digits = 2, .lowest = 1, .highest = kControllers});
}

// "12.345" or "12,345" litres, at most three decimals, up to 999.999.
std::optional<int> parseLitres(std::string_view text) {
    const std::string whole(text);
    // After this check the text holds nothing but digits and at most one separator, so the loops
    // below may subtract '0' without looking at the characters again.
    if (!isDecimalWithOneSeparator(whole)) return std::nullopt;
    const std::size_t point = whole.find_first_of(".,");
    const std::string integer = whole.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : whole.substr(point + 1);
    // Three digits a side also keep the arithmetic far from overflow: the largest result is 999 *
    // 1000 + 999.
    if (integer.size() > 3 || fraction.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : integer) value = value * 10 + (c - '0');
    int thousandths = 0;
    // The fraction is filled up to three places, so "12.3" becomes 12 * 1000 + 300 = 12300
    // millilitres and "1.002" becomes 1002. An empty whole part counts as zero: ".5" is 500.
    for (std::size_t k = 0; k < 3; ++k) thousandths = thousandths * 10 + (k < fraction.size() ? fraction[k] - '0' : 0);
    const int millilitres = value * 1000 + thousandths;
    if (millilitres > kMostMillilitres) return std::nullopt;
    return millilitres;
}

// A line of the report's head: printable, one line, not too long.
std::optional<std::string> headerTextError(const std::string& text) {
    // The result is only the end of a sentence; setHeaderText puts the option's value in front of
    // it. Empty text is accepted.
    if (text.size() > kLongestHeaderText) return "не длиннее " + std::to_string(kLongestHeaderText) + " байт";
    for (char c : text) {
        // Plain char may be signed, and the bytes of Cyrillic text in UTF-8 would then be negative
        // and fall below 0x20 as if they were control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return "без управляющих символов";
    }
    return std::nullopt;
}

// "1,3,5-8": addresses 1..16, each once, in the order given.
std::optional<std::string> parseAddressList(const std::string& text, std::vector<int>& addresses) {
    // The addresses are added to what the list already holds, so several arguments build one list.
    // After a refusal it may keep the items read before the bad one.
    std::string_view rest = text;
    const std::string bad = "неправильные адреса «" + text + "»: нужны числа 1..16, например 1,3,5-8";
    if (rest.empty()) return bad;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        // A comma at the very end leaves nothing to read, and the loop would finish as if "1,3,"
        // were complete. An empty item elsewhere, as in "1,,3", reaches parseAddress instead.
        if (comma != std::string_view::npos && rest.empty()) return bad;
        const std::size_t dash = item.find('-');
        const auto first = parseAddress(item.substr(0, dash));
        // A single number is treated as a range from itself to itself, so one loop serves both:
        // "5" gives 5..5 and "5-8" gives 5..8.
        const auto last = dash == std::string_view::npos ? first : parseAddress(item.substr(dash + 1));
        // A range must run upwards: "8-5" is refused, not turned round.
        if (!first || !last || *last < *first) return bad;
        // An address already in the list keeps its first place, so "3,1-4" gives 3, 1, 2, 4.
        for (int a = *first; a <= *last; ++a)
            if (std::find(addresses.begin(), addresses.end(), a) == addresses.end()) addresses.push_back(a);
    }
    return std::nullopt;
}

using Error = std::optional<std::string>;
// What an option does to `options` with its value; what is wrong with the value otherwise.
using OptionAction = Error (*)(std::string_view name, const std::string& value, ClientOptions& options);

// The member is a template argument, so each instantiation is a plain function whose address fits
// OptionAction and can stand in the constexpr table.
template <bool ClientOptions::*flag>
Error setFlag(std::string_view, const std::string&, ClientOptions& options) {
    options.*flag = true;
    return std::nullopt;
}

// The value is kept as typed, an empty one included. Options that must not be empty have setters
// of their own, such as setRead and setReport.
template <std::string ClientOptions::*file>
Error setFile(std::string_view, const std::string& value, ClientOptions& options) {
    options.*file = value;
    return std::nullopt;
}

// A number its parser reads from the value (the price, the dose) into `options.*number`.
template <std::optional<int> ClientOptions::*number, Error (*parse)(const std::string& text, int& parsed)>
Error setParsed(std::string_view, const std::string& value, ClientOptions& options) {
    // Parsed into a local first, so a refused value leaves the member as it was. The member is an
    // optional, which lets later code tell an option not given from any value: checkCommand falls
    // back to its own dose that way.
    int parsed = 0;
    if (auto error = parse(value, parsed)) return error;
    options.*number = parsed;
    return std::nullopt;
}

// A count of at least `lowest` into `options.*count`; `what` names it in the refusal.
template <typename T, T ClientOptions::*count, long lowest>
Error setCount(const std::string& value, ClientOptions& options, const std::string& what) {
    // The callers build `what` beforehand with the offending value in it, as this template does
    // not know which option it serves.
    const auto n = parseCount(value, lowest);
    if (!n) return what;
    options.*count = static_cast<T>(*n);
    return std::nullopt;
}

// --device one line, --devices several: each once, in the order given.
Error setDevices(std::string_view name, const std::string& value, ClientOptions& options) {
    // Repeated options add to one list, so "--device A --devices B,A" gives A, B.
    std::string_view rest = value;
    for (;;) {
        // A comma separates devices only under --devices. Under --device the whole value is one
        // name, even with a comma in it.
        const std::size_t comma = name == "--devices" ? rest.find(',') : std::string_view::npos;
        const std::string item(rest.substr(0, comma));
        // Catches an empty value, a doubled comma and a trailing one: after "A," the loop comes
        // round once more with an empty item.
        if (item.empty()) return "неправильный список устройств «" + value + "»";
        if (std::find(options.devices.begin(), options.devices.end(), item) == options.devices.end())
            options.devices.push_back(item);
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    // The first device named wins over later ones and replaces the default that parseClientOptions
    // put there.
    options.device = options.devices.front();
    return std::nullopt;
}

Error setBaud(std::string_view, const std::string& value, ClientOptions& options) {
    // What is stored is the table's code for the speed, not the baud figure; code that needs the
    // figure looks it up again, as reportHeader does.
    const LineSpeed* speed = lineSpeedNamed(value);
    if (speed == nullptr) return "скорость «" + value + "» не из 2400, 4800, 9600, 19200";
    options.speedCode = speed->code;
    return std::nullopt;
}

// --echo=auto|on|off: whether the line hands back what the client sends (a two-wire converter).
Error setEcho(std::string_view, const std::string& value, ClientOptions& options) {
    if (value != "auto" && value != "on" && value != "off") return "«" + value + "» не из auto, on, off";
    options.echo = value;
    return std::nullopt;
}

// The array has no value that could mean "not given", hence the separate flag. parseClientOptions
// uses it to refuse --params with any command but setup.
Error setParams(std::string_view, const std::string& value, ClientOptions& options) {
    if (auto error = parseParamsText(value, options.params)) return error;
    options.paramsGiven = true;
    return std::nullopt;
}

// Serves both --precheck and --no-precheck, told apart by name. If both are given the later one
// holds; with neither, the member is not touched and the choice is left to the program's settings.
Error setPrecheck(std::string_view name, const std::string&, ClientOptions& options) {
    options.precheck = name == "--precheck";
    return std::nullopt;
}

Error setPolls(std::string_view, const std::string& value, ClientOptions& options) {
    return setCount<long, &ClientOptions::polls, 1>(value, options, "неправильное число проходов «" + value + "»");
}

// parseSeconds refuses zero, so a duration that has been given is always above zero.
Error setDuration(std::string_view, const std::string& value, ClientOptions& options) {
    const auto seconds = parseSeconds(value);
    if (!seconds) return "неправильная длительность «" + value + "»: нужно число секунд, например 10 или 1.5";
    options.durationSeconds = *seconds;
    return std::nullopt;
}

Error setReplyWindow(std::string_view, const std::string& value, ClientOptions& options) {
    const auto n = parseCount(value, 1);
    // The upper limit is worked out when the option is read, and the refusal prints the same
    // figure, so text and check cannot disagree. The limit also keeps the later cast to int in
    // range.
    if (!n || *n > longestReplyWindowMs())
        return "неправильное окно ответа «" + value + "»: нужно 1.." + std::to_string(longestReplyWindowMs()) +
               " мс, не дольше времени ожидания ответа";
    options.replyWindowMs = static_cast<int>(*n);
    return std::nullopt;
}

// Zero is allowed here, unlike for --polls, --count and --cycles: it asks for no wait between
// exchanges, while a run of zero passes would be no run.
Error setIntervalTicks(std::string_view, const std::string& value, ClientOptions& options) {
    return setCount<int, &ClientOptions::intervalTicks, 0>(value, options, "неправильное число тиков «" + value + "»");
}

Error setCountOfLines(std::string_view, const std::string& value, ClientOptions& options) {
    return setCount<long, &ClientOptions::count, 1>(value, options, "неправильное число строк «" + value + "»");
}

Error setCycles(std::string_view, const std::string& value, ClientOptions& options) {
    return setCount<long, &ClientOptions::cycles, 1>(value, options, "неправильное число циклов «" + value + "»");
}

Error setRead(std::string_view, const std::string& value, ClientOptions& options) {
    // An empty readFile means "no --read" to clientMain and runClient, so an empty value let
    // through would open the real line in place of a recording.
    if (value.empty()) return "нужно имя файла записи";
    options.readFile = value;
    return std::nullopt;
}

// convert's --from and --to: a format by name, where the file's ending does not tell it.
Error setFormat(std::string_view name, const std::string& value, ClientOptions& options) {
    // pcapng and jsonl are accepted next to the three names in the refusal. The name is stored as
    // typed, so whoever reads convertFrom or convertTo must know all five.
    if (value != "pcap" && value != "pcapng" && value != "trace" && value != "jsonl" && value != "log")
        return "формат «" + value + "» не из pcap, trace, log";
    (name == "--from" ? options.convertFrom : options.convertTo) = value;
    return std::nullopt;
}

// The upper limit is tested here because parseCount would let through anything up to
// kLargestCount.
Error setTests(std::string_view, const std::string& value, ClientOptions& options) {
    const auto n = parseCount(value, 1);
    if (!n || *n > kMostTests) return "неправильное число тестов «" + value + "»: нужно 1..10000";
    options.tests = static_cast<int>(*n);
    return std::nullopt;
}

// --measured ADDR=LITRES: what the technician read off the measuring can, once an address.
Error setMeasured(std::string_view, const std::string& value, ClientOptions& options) {
    // Split at the first '='. For "3=1.002" the left part gives address 3 and the right part 1002
    // millilitres.
    const std::size_t equals = value.find('=');
    const auto address = equals == std::string::npos ? std::nullopt
                                                     : parseAddress(std::string_view(value).substr(0, equals));
    // Evaluated only once an address was read, which implies that '=' was found; without it,
    // equals + 1 would wrap to 0 and the whole value would be taken for litres.
    const auto millilitres = address ? parseLitres(std::string_view(value).substr(equals + 1)) : std::nullopt;
    if (!address || !millilitres) return "неправильный замер «" + value + "»: нужно АДРЕС=ЛИТРЫ, например 3=1.002";
    // A second reading for an address is refused, not taken as a correction, since the two would
    // contradict each other in one report.
    for (const auto& [at, _] : options.measured)
        if (at == *address) return "замер для адреса " + std::to_string(*address) + " уже задан";
    // Stored in litres, the unit checkCommand passes on, though it was read in whole millilitres.
    options.measured.emplace_back(*address, *millilitres / 1000.0);
    return std::nullopt;
}

Error setReport(std::string_view, const std::string& value, ClientOptions& options) {
    // writeReport takes an empty name as "no report wanted", so accepting one would drop the
    // report without a word.
    if (value.empty()) return "не указан файл отчёта";
    options.reportFile = value;
    return std::nullopt;
}

// --station and --operator: the report's header.
Error setHeaderText(std::string_view name, const std::string& value, ClientOptions& options) {
    // The check comes before the assignment, so a refused text never reaches the report's head.
    if (auto error = headerTextError(value)) return "неправильный текст «" + value + "»: " + *error;
    (name == "--station" ? options.station : options.operatorName) = value;
    return std::nullopt;
}

// All --mqtt options come through here with their names, and the gateway's own code tells them
// apart. How they fit together is checked once, after the last option has been applied.
Error setGateway(std::string_view name, const std::string& value, ClientOptions& options) {
    return applyGatewayOption(name, value, options.gateway);
}

// Name, rules for the scanner and effect sit in one row, so adding an option is a matter of one
// line in the table and its line in clientUsage.
struct ClientOption {
    // The scanner's part; `belongsTo`: the subcommands (Only...) the option belongs to, Any for all.
    pc::OptionSpec spec;
    OptionAction apply;
};

// A row an option. --help and --version end the scan and are answered before any subcommand.
constexpr ClientOption kOptions[] = {
    {.spec = {.name = "--help", .endsScan = true}, .apply = setFlag<&ClientOptions::help>},
    {.spec = {.name = "--version", .endsScan = true}, .apply = setFlag<&ClientOptions::version>},
    {.spec = {.name = "--device", .takesValue = true}, .apply = setDevices},
    {.spec = {.name = "--devices", .takesValue = true}, .apply = setDevices},
    {.spec = {.name = "--baud", .takesValue = true}, .apply = setBaud},
    {.spec = {.name = "--price", .takesValue = true}, .apply = setParsed<&ClientOptions::price, parsePriceText>},
    {.spec = {.name = "--json"}, .apply = setFlag<&ClientOptions::json>},
    {.spec = {.name = "--log", .takesValue = true}, .apply = setFile<&ClientOptions::logFile>},
    {.spec = {.name = "--fast"}, .apply = setFlag<&ClientOptions::fast>},
    {.spec = {.name = "--echo", .takesValue = true}, .apply = setEcho},
    {.spec = {.name = "--dose", .takesValue = true, .belongsTo = OnlySend | OnlyRun | OnlyCheck},
     .apply = setParsed<&ClientOptions::dose, parseDoseText>},
    {.spec = {.name = "--params", .takesValue = true, .belongsTo = OnlySend}, .apply = setParams},
    {.spec = {.name = "--precheck", .belongsTo = OnlySend}, .apply = setPrecheck},
    {.spec = {.name = "--interval-ticks", .takesValue = true, .belongsTo = OnlyWatch}, .apply = setIntervalTicks},
    {.spec = {.name = "--count", .takesValue = true, .belongsTo = OnlyWatch}, .apply = setCountOfLines},
    {.spec = {.name = "--cycles", .takesValue = true, .belongsTo = OnlyRun}, .apply = setCycles},
    {.spec = {.name = "--trace", .takesValue = true, .valueIs = "файл"}, .apply = setFile<&ClientOptions::traceFile>},
    {.spec = {.name = "--pcap", .takesValue = true, .valueIs = "файл"}, .apply = setFile<&ClientOptions::pcapFile>},
    {.spec = {.name = "--stats", .belongsTo = OnlyMonitor | OnlyWatch | OnlyRun | OnlyCheck},
     .apply = setFlag<&ClientOptions::stats>},
    {.spec = {.name = "--no-precheck", .belongsTo = OnlySend}, .apply = setPrecheck},
    {.spec = {.name = "--polls", .takesValue = true, .belongsTo = OnlyWatch}, .apply = setPolls},
    {.spec = {.name = "--duration",
              .takesValue = true,
              .valueIs = "число секунд",
              .belongsTo = OnlyWatch | OnlyMonitor | OnlyFleet},
     .apply = setDuration},
    {.spec = {.name = "--reply-window",
              .takesValue = true,
              .valueIs = "число миллисекунд",
              .belongsTo = OnlyMonitor | OnlyConvert},
     .apply = setReplyWindow},
    {.spec = {.name = "--read", .takesValue = true, .valueIs = "файл", .belongsTo = OnlyMonitor}, .apply = setRead},
    {.spec = {.name = "--from", .takesValue = true, .valueIs = "формат", .belongsTo = OnlyConvert}, .apply = setFormat},
    {.spec = {.name = "--to", .takesValue = true, .valueIs = "формат", .belongsTo = OnlyConvert}, .apply = setFormat},
    {.spec = {.name = "--mqtt", .takesValue = true, .valueIs = "адрес брокера", .belongsTo = OnlyWatch | OnlyFleet},
     .apply = setGateway},
    {.spec = {.name = "--mqtt-prefix", .takesValue = true, .belongsTo = OnlyWatch | OnlyFleet}, .apply = setGateway},
    {.spec = {.name = "--mqtt-line", .takesValue = true, .belongsTo = OnlyWatch}, .apply = setGateway},
    {.spec = {.name = "--mqtt-qos", .takesValue = true, .belongsTo = OnlyWatch}, .apply = setGateway},
    {.spec = {.name = "--mqtt-client-id", .takesValue = true, .belongsTo = OnlyWatch | OnlyFleet}, .apply = setGateway},
    {.spec =
         {.name = "--mqtt-password-file", .takesValue = true, .valueIs = "файл", .belongsTo = OnlyWatch | OnlyFleet},
     .apply = setGateway},
    {.spec = {.name = "--mqtt-cafile", .takesValue = true, .valueIs = "файл", .belongsTo = OnlyWatch | OnlyFleet},
     .apply = setGateway},
    {.spec = {.name = "--mqtt-cert", .takesValue = true, .valueIs = "файл", .belongsTo = OnlyWatch | OnlyFleet},
     .apply = setGateway},
    {.spec = {.name = "--mqtt-key", .takesValue = true, .valueIs = "файл", .belongsTo = OnlyWatch | OnlyFleet},
     .apply = setGateway},
    {.spec = {.name = "--mqtt-stats-interval", .takesValue = true, .belongsTo = OnlyWatch}, .apply = setGateway},
    {.spec = {.name = "--mqtt-queue", .takesValue = true, .belongsTo = OnlyWatch}, .apply = setGateway},
    {.spec = {.name = "--mqtt-spool", .takesValue = true, .valueIs = "файл", .belongsTo = OnlyWatch},
     .apply = setGateway},
    {.spec = {.name = "--watch", .belongsTo = OnlyFleet}, .apply = setFlag<&ClientOptions::watch>},
    {.spec = {.name = "--tests", .takesValue = true, .belongsTo = OnlyCheck}, .apply = setTests},
    {.spec = {.name = "--measured", .takesValue = true, .belongsTo = OnlyCheck}, .apply = setMeasured},
    {.spec = {.name = "--report", .takesValue = true, .valueIs = "файл", .belongsTo = OnlyCheck | OnlyRun},
     .apply = setReport},
    {.spec = {.name = "--station", .takesValue = true, .belongsTo = OnlyCheck | OnlyRun}, .apply = setHeaderText},
    {.spec = {.name = "--operator", .takesValue = true, .belongsTo = OnlyCheck | OnlyRun}, .apply = setHeaderText},
};

// The scanner's view of the table, in the same order.
constexpr auto kOptionSpecs = [] {
    // The scanner needs the specs as an array of their own, so they are copied out at compile
    // time. The index must stay the same in both arrays, since rowOf goes back by position.
    std::array<pc::OptionSpec, std::size(kOptions)> specs{};
    for (std::size_t k = 0; k < specs.size(); ++k) specs[k] = kOptions[k].spec;
    return specs;
}();

// The pointer must point into kOptionSpecs itself: its distance from the start is the row number.
// A copy of a spec, or the null that marks a positional argument, would give a meaningless index,
// so callers rule out null first.
const ClientOption& rowOf(const pc::OptionSpec* spec) {
    return kOptions[static_cast<std::size_t>(spec - kOptionSpecs.data())];
}

}  // namespace

// Returns 0 for an unknown command, which is distinct from '0', the general stop. "test" and "4"
// both give '4'.
char commandOfName(const std::string& name) {
    for (const CommandName& entry : kCommandNames)
        if (name == entry.name) return entry.command;
    if (name.size() == 1) {
        // Lower-case t and u are taken for the upper-case commands. Any other single character
        // must match the command table exactly.
        const char c = name == "t" ? 'T' : name == "u" ? 'U' : name[0];
        if (findCommandSpec(c) != nullptr) return c;
    }
    return 0;
}

// Returns nullopt on success, otherwise the refusal that clientMain prints. After a refusal
// `options` may be half filled and is not meant to be used.
std::optional<std::string> parseClientOptions(int argc, const char* const* argv, const char* environmentDevice,
                                              ClientOptions& options) {
    // Starts from the defaults whatever the caller passed in. The checks below depend on it: no
    // subcommand, no devices and no addresses until something sets them.
    options = ClientOptions{};
    // An environment variable that is set but empty counts as not set. Any --device or --devices
    // replaces this choice later.
    options.device = environmentDevice != nullptr && *environmentDevice != '\0' ? environmentDevice
                                                                                : pc::defaultComDevice(0);
    const pc::OptionScan scan = pc::scanOptions(argc, argv, kOptionSpecs, pc::OptionsStart::Dash);
    if (!scan.error.empty()) return scan.error;
    std::vector<std::string> positional;
    // Options may stand before the subcommand, so they cannot be judged while scanning and are
    // held back with their values. The pointers lead to the constant table and stay valid.
    std::vector<std::pair<const ClientOption*, std::string>> given;
    for (const pc::ScannedArgument& argument : scan.arguments) {
        if (argument.option == nullptr) {
            positional.emplace_back(argument.text);
        } else if (const ClientOption& row = rowOf(argument.option); row.spec.endsScan) {
            // Applied at once, as these rows depend on no subcommand. The result is not looked at
            // because setFlag has no way to fail.
            row.apply(row.spec.name, argument.value, options);
        } else {
            given.emplace_back(&row, argument.value);
        }
    }
    // Has to come before the test for a missing command, so that --help works alone. Options
    // collected before it are left unapplied, so a bad value among them does not hide the help.
    if (options.help || options.version) return std::nullopt;

    if (positional.empty()) return "не указана команда: scan, send, watch, run, monitor, check, convert или fleet";
    // When no name matches, the subcommand keeps its default None, which the next line turns into
    // a refusal.
    for (const SubcommandName& entry : kSubcommands)
        if (positional[0] == entry.name) options.subcommand = entry.subcommand;
    if (options.subcommand == Subcommand::None) return "неизвестная команда «" + positional[0] + "»";

    // Applied in the order typed: for a plain value the last one given holds, while devices and
    // measured volumes collect.
    for (const auto& [row, value] : given) {
        const std::string name(row->spec.name);
        // For example, --stats has the mask 8 + 2 + 4 + 16 = 30: with run, 30 & 4 is not zero and
        // it is accepted; with send, 30 & 1 is zero and it is refused.
        if (row->spec.belongsTo != Any && (row->spec.belongsTo & onlyOf(options.subcommand)) == 0)
            return "параметр " + name + " не относится к команде " + positional[0];
        if (auto error = row->apply(name, value, options)) return name + ": " + *error;
    }
    if (auto error = checkGatewayOptions(options.gateway)) return error;

    // From here the list has at least one device, and options.device is its first. clientMain goes
    // by the size of the list to choose between one line and several.
    if (options.devices.empty()) options.devices.push_back(options.device);
    // Each line is a process of its own: they would all write the one file.
    if (!options.reportFile.empty() && options.devices.size() > 1)
        return "--report: отчёт пишется для одной линии, а устройств несколько";
    // The remaining subcommands differ in what their positional arguments mean, so each branch
    // returns by itself. Fleet and convert thus leave the address list empty, without the default
    // of all controllers.
    if (options.subcommand == Subcommand::Fleet) {
        if (positional.size() > 1) return "fleet: лишний аргумент «" + positional[1] + "»";
        if (!options.gateway.enabled()) return "fleet: нужен адрес брокера, --mqtt URL";
        return std::nullopt;
    }
    if (options.subcommand == Subcommand::Send) {
        if (options.devices.size() > 1) return "send: одно устройство, не несколько";
        // The subcommand itself is counted among the three.
        if (positional.size() != 3) return "send: нужны адрес и команда, например send 3 test";
        options.command = commandOfName(positional[2]);
        if (options.command == 0) return "неизвестная команда КУ ТРК «" + positional[2] + "»";
        const bool broadcast = options.command == '0';
        // Address 0 is accepted only with the general stop, so "send 0 stop" is refused while
        // "send 0 general-stop" passes. The general stop may also go to a single address.
        const auto address = positional[1] == "0" && broadcast ? std::optional<int>(0) : parseAddress(positional[1]);
        if (!address) return "неправильный адрес «" + positional[1] + "»: нужно число 1..16";
        options.address = *address;
        // An option that the chosen command would not use is refused, so that a mistyped command
        // is noticed before anything is sent.
        if (options.dose && options.command != '1') return "параметр --dose только для команды dose";
        if (options.paramsGiven && options.command != '3') return "параметр --params только для команды setup";
        return std::nullopt;
    }
    if (options.subcommand == Subcommand::Convert) {
        // Only the presence of both names is checked here; neither file is opened at this point.
        if (positional.size() != 3 || positional[1].empty() || positional[2].empty())
            return "convert: нужны два файла, например convert line.pcap line.log";
        options.convertIn = positional[1];
        options.convertOut = positional[2];
        return std::nullopt;
    }
    // The subcommands left are scan, watch, run, monitor and check. Their addresses may be spread
    // over several arguments: "watch 1,3 5-8" gives 1, 3, 5, 6, 7, 8.
    for (std::size_t k = 1; k < positional.size(); ++k)
        if (auto error = parseAddressList(positional[k], options.addresses)) return error;
    // Must be set before the default fills the list, as afterwards a list typed in full and no
    // list at all look the same.
    options.addressesGiven = !options.addresses.empty();
    if (options.addresses.empty())
        for (int a = 1; a <= kControllers; ++a) options.addresses.push_back(a);
    return std::nullopt;
}

// Limits, defaults and exit codes are repeated here as plain text, so a change to a constant or to
// the table has to be made here as well. The parts that differ by platform come from HostUsage,
// and the gateway's options from gatewayUsage.
std::string clientUsage() {
    const pc::usage::HostUsage& host = pc::usage::hostUsage();
    // The empty string at the start makes each + below a string concatenation, whatever type the
    // inserted parts have.
    return std::string() +
           "Использование: zorvad-cli [ПАРАМЕТРЫ] КОМАНДА [АРГУМЕНТЫ]\n"
           "Проверка КУ ТРК из командной строки: связь и логика программы zorvad без экрана.\n"
           "\n"
           "Команды:\n"
           "  scan [АДРЕСА]           расширенный опрос каждого адреса (по умолчанию 1..16), таблица:\n"
           "                          адрес, связь, состояние, доза, цена, модель ВЕГУР и версия,\n"
           "                          параметры, DIP-переключатели, цепи (кнопка ПУСК/СТОП, счётные\n"
           "                          импульсы, сигнал ПУСК КОЛОНКИ, клапан: 1 - разомкнута/включен)\n"
           "  send АДРЕС КОМАНДА      одна команда режима \"Команды\"; КОМАНДА - символ или имя:\n"
           "                          test (4), dose (1), start (5), stop (6), reset (7),\n"
           "                          full-tank (9), general-stop (0), setup (3), extended-test (T),\n"
           "                          params (8), version (U)\n"
           "      --dose Л            доза для dose, как в окне ввода дозы: «10.» или «10,5» - литры,\n"
           "                          число без точки - миллилитры (по умолчанию 100.)\n"
           "      --params XXXX       параметры ТРК для setup (по умолчанию 0000)\n"
           "      --precheck          сначала опрос состояния (Тест), как с предварительным опросом\n"
           "      --no-precheck       без опроса состояния; без обоих - как в режиме \"Команды\"\n"
           "                          по настройкам zorvad.cfg (без файла - с опросом)\n"
           "  watch [АДРЕСА]          непрерывный опрос режима \"Опрос\": строка при каждом изменении\n"
           "      --interval-ticks N  не чаще одного обмена в N тиков (по умолчанию 0)\n"
           "      --count N           закончить после N строк\n"
           "      --polls N           закончить после N проходов по адресам\n"
           "      --duration С        закончить через С секунд\n"
           "      --stats             в конце статистика обменов по адресам\n" +
           gatewayUsage() +
           "  run [АДРЕСА]            автоматический прогон: циклы, ошибки и итоговая таблица\n"
           "      --cycles N          закончить, когда каждый отвечающий КУ прошёл N циклов\n"
           "      --dose Л            доза цикла (по умолчанию 100.)\n"
           "      --stats             в конце статистика обменов по адресам\n"
           "      --report ФАЙЛ       после прогона отчёт в ФАЙЛ (HTML для печати): циклы, ошибки,\n"
           "                          шаг дозы, связь и график состояний каждого КУ\n"
           "      --station ТЕКСТ, --operator ТЕКСТ  станция и оператор в заголовке отчёта\n"
           "  check [АДРЕСА]          проверка каждого КУ по очереди: связь, идентификация, команды\n"
           "                          по состояниям, цикл дозы; каждый шаг пройден, не пройден или\n"
           "                          пропущен (с причиной); КУ остаётся в \"Сброс (дозы нет)\"\n"
           "      --tests N           тестов на шаге связи (по умолчанию 50)\n"
           "      --dose Л            доза шагов с отпуском (по умолчанию 1. - один литр)\n"
           "      --measured А=Л      объём по мернику для КУ с адресом А, в литрах (1.002)\n"
           "      --report ФАЙЛ       протокол проверки в ФАЙЛ: HTML для печати на A4, страница\n"
           "                          на КУ и сводка с подписью\n"
           "      --station ТЕКСТ     станция в заголовке отчёта\n"
           "      --operator ТЕКСТ    оператор в заголовке отчёта\n"
           "  monitor [АДРЕСА]        только слушать линию, ничего не передавая: обмены, запросы без\n"
           "                          ответа, плохие кадры и шум, с отметкой времени\n"
           "      --duration С        закончить через С секунд\n"
           "      --reply-window МС   ответ начинается не позже МС мс после запроса (по умолчанию 150)\n"
           "      --stats             в конце статистика: запросы, ответы, плохие кадры, задержки\n"
           "      --read ФАЙЛ         не линия, а её запись: pcap или pcapng (тип канала 147), трасса\n"
           "                          --trace или протокол zorvad.log (в нём нет времени); --baud -\n"
           "                          скорость линии записи для задержек (по умолчанию 9600)\n"
           "  convert ВХОД ВЫХОД      запись линии из одного формата в другой, по окончаниям имён:\n"
           "                          .pcap/.pcapng, .jsonl/.trace, .log; протокол без времени\n"
           "                          получает придуманные: по тику (55 мс) на кадр запроса\n"
           "      --from, --to Ф      формат входа, выхода: pcap, trace или log\n"
           "  fleet --mqtt URL        вид сети станций с брокера (только подписка): станции и линии\n"
           "                          (в сети или нет, с какого времени), КУ в аварии, без связи\n"
           "                          и в отпуске; код выхода 10 - какая-то линия не в сети\n"
           "      --mqtt-prefix П     начало тем сети (по умолчанию zorvad) или одной станции\n"
           "      --watch             держать таблицу текущей до Ctrl-C\n"
           "      --duration С        с --watch: закончить через С секунд\n"
           "      --mqtt-password-file, --mqtt-cafile, --mqtt-cert, --mqtt-key  как у watch\n"
           "АДРЕСА: 1..16 через запятую и диапазоны, например 1,3,5-8.\n"
           "\n"
           "Параметры:\n"
           "  --device УСТРОЙСТВО     " +
           host.device +
           " или sim (встроенный имитатор);\n"
           "                          можно повторять: scan, watch и run опрашивают каждую линию\n"
           "                          отдельно, строки вывода начинаются с устройства (в JSON -\n"
           "                          поле \"line\"), код выхода - худший из линий\n"
           "  --devices СПИСОК        несколько устройств через запятую\n"
           "  --baud N                скорость: 2400, 4800, 9600, 19200 (по умолчанию из zorvad.cfg,\n"
           "                          иначе 9600)\n"
           "  --price Ц               цена, как её вводят в режиме \"Настройка\": «8.00» или «8,» -\n"
           "                          8 за литр, число без точки - в сотых (по умолчанию из zorvad.cfg,\n"
           "                          иначе 8.00)\n"
           "  --json                  по объекту JSON в строке\n"
           "  --log ФАЙЛ              протокол обмена в формате zorvad.log\n"
           "  --fast                  обмен кончается с 23-м байтом ответа, не на следующем тике\n"
           "  --echo auto|on|off      линия возвращает запросы (эхо преобразователя RS-485): auto -\n"
           "                          узнать по линии (по умолчанию; о найденном эхе - строка на\n"
           "                          стандартный вывод ошибок), on - всегда, off - никогда;\n"
           "                          monitor только слушает, ему это не нужно\n"
           "  --trace ФАЙЛ            строка JSON на каждый обмен, с отметками времени запроса и ответа\n"
           "  --pcap ФАЙЛ             кадры в файл pcap для Wireshark (разборщик zorvad.lua)\n"
           "  --help, --version       этот текст; версия программы\n"
           "\n"
           "Переменные окружения:\n"
           "  ZORVAD_COM1             устройство, если нет --device (по умолчанию " +
           host.clientDefaultDevice +
           ")\n"
           "  ZORVAD_MQTT_USERNAME, ZORVAD_MQTT_PASSWORD  имя и пароль для брокера MQTT\n"
           "Файлы:\n"
           "  zorvad.cfg              в текущем каталоге: цена, скорость и настройки протокола\n"
           "                          (только чтение)\n"
           "\n"
           "Код выхода: 0 - успешно; send: код результата (1..9 - код состояния КУ, 10 - нет связи,\n"
           "11 - неправильный ответ, 14 - команда недопустима в этом состоянии); scan: 10 - какой-то\n"
           "адрес без связи, 11 - все ответили, но кто-то неправильно; 2 - неправильные параметры;\n"
           "3 - устройство или файл протокола, трассы, pcap не открылись или не пишутся, запись\n"
           "линии (--read, convert) не читается, оборвана или не того вида;\n"
           "130 - прервано " +
           host.clientInterrupted +
           " (scan, send, check).\n"
           "check: 0 - все шаги всех КУ пройдены или пропущены, 10 - какой-то КУ без связи,\n"
           "1 - какой-то шаг не пройден; 3 - отчёт не записан (итог на стандартном выводе).\n"
           "Читатель вывода ушёл (| head) - обычный конец, 0.\n";
}

}  // namespace zorvad::cli
