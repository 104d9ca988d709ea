#include "cli/ClientOptions.h"

#include <algorithm>
#include <string_view>

#include "base/SpeedTable.h"
#include "modes/CommandTable.h"
#include "pc/HostUsage.h"
#include "pc/LongOptions.h"
#include "screen/Parsers.h"

namespace zorvad::cli {

namespace {

constexpr const char* kDefaultDevice = "/dev/ttyS0";
constexpr int kControllers = 16;
constexpr long kLargestCount = 1'000'000'000;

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

struct SubcommandName {
    const char* name;
    Subcommand subcommand;
};
constexpr SubcommandName kSubcommands[] = {{"scan", Subcommand::Scan},
                                           {"send", Subcommand::Send},
                                           {"watch", Subcommand::Watch},
                                           {"run", Subcommand::Run},
                                           {"monitor", Subcommand::Monitor},
                                           {"fleet", Subcommand::Fleet}};

enum Only : unsigned { Any = 0, OnlySend = 1, OnlyWatch = 2, OnlyRun = 4, OnlyMonitor = 8, OnlyFleet = 16 };

// An option's `belongsTo`: the subcommands it belongs to; Any for the global ones.
constexpr pc::OptionSpec kOptions[] = {
    {"--help", false, true},
    {"--version", false, true},
    {"--device", true},
    {"--devices", true},
    {"--baud", true},
    {"--price", true},
    {"--json"},
    {"--log", true},
    {"--fast"},
    {"--dose", true, false, "значение", OnlySend | OnlyRun},
    {"--params", true, false, "значение", OnlySend},
    {"--precheck", false, false, "значение", OnlySend},
    {"--interval-ticks", true, false, "значение", OnlyWatch},
    {"--count", true, false, "значение", OnlyWatch},
    {"--cycles", true, false, "значение", OnlyRun},
    {"--trace", true, false, "файл"},
    {"--pcap", true, false, "файл"},
    {"--stats", false, false, "значение", OnlyMonitor | OnlyWatch | OnlyRun},
    {"--no-precheck", false, false, "значение", OnlySend},
    {"--polls", true, false, "значение", OnlyWatch},
    {"--duration", true, false, "число секунд", OnlyWatch | OnlyMonitor | OnlyFleet},
    {"--watch", false, false, "значение", OnlyFleet},
    {"--reply-window", true, false, "число миллисекунд", OnlyMonitor},
    {"--mqtt", true, false, "адрес брокера", OnlyWatch | OnlyFleet},
    {"--mqtt-prefix", true, false, "значение", OnlyWatch | OnlyFleet},
    {"--mqtt-line", true, false, "значение", OnlyWatch},
    {"--mqtt-qos", true, false, "значение", OnlyWatch},
    {"--mqtt-client-id", true, false, "значение", OnlyWatch | OnlyFleet},
    {"--mqtt-password-file", true, false, "файл", OnlyWatch | OnlyFleet},
    {"--mqtt-cafile", true, false, "файл", OnlyWatch | OnlyFleet},
    {"--mqtt-cert", true, false, "файл", OnlyWatch | OnlyFleet},
    {"--mqtt-key", true, false, "файл", OnlyWatch | OnlyFleet},
    {"--mqtt-stats-interval", true, false, "значение", OnlyWatch},
    {"--mqtt-queue", true, false, "значение", OnlyWatch},
    {"--mqtt-spool", true, false, "файл", OnlyWatch},
};

constexpr long kLongestReplyWindowMs = 1000;

unsigned onlyOf(Subcommand subcommand) {
    switch (subcommand) {
        case Subcommand::Send: return OnlySend;
        case Subcommand::Watch: return OnlyWatch;
        case Subcommand::Run: return OnlyRun;
        case Subcommand::Monitor: return OnlyMonitor;
        case Subcommand::Fleet: return OnlyFleet;
        default: return 0;
    }
}

// The program's parsers also take text after a blank or after the last fraction digit they read,
// which a script's argument must not have.
bool isDecimalWithOneSeparator(const std::string& text) {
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
    return digits > 0 && separators <= 1;
}

std::optional<std::string> parsePriceText(const std::string& text, int& price) {
    if (!isDecimalWithOneSeparator(text)) return "неправильная цена «" + text + "»: нужно число, например 8.00";
    const int value = parsePrice(text);
    if (value < 0) return "цена «" + text + "» больше 9999.99";
    const bool allZero = std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '.' || c == ','; });
    if (value == 0 && !allZero) return "неправильная цена «" + text + "»";
    price = value;
    return std::nullopt;
}

std::optional<std::string> parseDoseText(const std::string& text, int& dose) {
    if (!isDecimalWithOneSeparator(text)) return "неправильная доза «" + text + "»: нужно число литров, например 10.";
    const int value = parseDose(text);
    if (value == 0) return "нулевая или неправильная доза «" + text + "» (до 999.999 л)";
    dose = value;
    return std::nullopt;
}

std::optional<std::string> parseParamsText(const std::string& text, std::array<char, 4>& params) {
    const bool fieldForm = text.find_first_of(",-.:;") != std::string::npos;
    // The hexadecimal form of the program never fails; a script gets a clear refusal instead.
    const bool hexForm = !text.empty() && text.size() <= 4 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (!fieldForm && !hexForm)
        return "неправильные параметры ТРК «" + text + "»: до четырёх шестнадцатеричных цифр или поля через запятую";
    const ParsedParams parsed = parseParams(text);
    if (parsed.result != 0) return "неправильные параметры ТРК «" + text + "»";
    params = parsed.params;
    return std::nullopt;
}

std::optional<long> parseCount(const std::string& text, long lowest) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < lowest || value > kLargestCount) return std::nullopt;
    return value;
}

// Seconds as a script gives them: "10", "1.5", "0.25" (a point, up to three decimals).
std::optional<double> parseSeconds(const std::string& text) {
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    if (whole.empty() || fraction.size() > 3 || (point != std::string::npos && fraction.empty())) return std::nullopt;
    const auto seconds = parseCount(whole, 0);
    if (!seconds) return std::nullopt;
    long thousandths = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const char c = k < fraction.size() ? fraction[k] : '0';
        if (c < '0' || c > '9') return std::nullopt;
        thousandths = thousandths * 10 + (c - '0');
    }
    if (*seconds == 0 && thousandths == 0) return std::nullopt;
    return static_cast<double>(*seconds) + static_cast<double>(thousandths) / 1000.0;
}

std::optional<int> parseAddress(std::string_view text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kControllers) return std::nullopt;
    return value;
}

// "1,3,5-8": addresses 1..16, each once, in the order given.
std::optional<std::string> parseAddressList(const std::string& text, std::vector<int>& addresses) {
    std::string_view rest = text;
    const std::string bad = "неправильные адреса «" + text + "»: нужны числа 1..16, например 1,3,5-8";
    if (rest.empty()) return bad;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (comma != std::string_view::npos && rest.empty()) return bad;
        const std::size_t dash = item.find('-');
        const auto first = parseAddress(item.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : parseAddress(item.substr(dash + 1));
        if (!first || !last || *last < *first) return bad;
        for (int a = *first; a <= *last; ++a)
            if (std::find(addresses.begin(), addresses.end(), a) == addresses.end()) addresses.push_back(a);
    }
    return std::nullopt;
}

// The value of one option into `options`; what is wrong with it otherwise.
std::optional<std::string> applyOption(const std::string& name, const std::string& value, ClientOptions& options) {
    if (name == "--device" || name == "--devices") {
        // Several lines: each once, in the order given.
        std::string_view rest = value;
        for (;;) {
            const std::size_t comma = name == "--devices" ? rest.find(',') : std::string_view::npos;
            const std::string item(rest.substr(0, comma));
            if (item.empty()) return "неправильный список устройств «" + value + "»";
            if (std::find(options.devices.begin(), options.devices.end(), item) == options.devices.end())
                options.devices.push_back(item);
            if (comma == std::string_view::npos) break;
            rest = rest.substr(comma + 1);
        }
        options.device = options.devices.front();
    } else if (name == "--baud") {
        const LineSpeed* speed = lineSpeedNamed(value);
        if (speed == nullptr) return "скорость «" + value + "» не из 2400, 4800, 9600, 19200";
        options.speedCode = speed->code;
    } else if (name == "--price") {
        int price = 0;
        if (auto error = parsePriceText(value, price)) return error;
        options.price = price;
    } else if (name == "--json") {
        options.json = true;
    } else if (name == "--log") {
        options.logFile = value;
    } else if (name == "--fast") {
        options.fast = true;
    } else if (name == "--dose") {
        int dose = 0;
        if (auto error = parseDoseText(value, dose)) return error;
        options.dose = dose;
    } else if (name == "--params") {
        if (auto error = parseParamsText(value, options.params)) return error;
        options.paramsGiven = true;
    } else if (name == "--precheck") {
        options.precheck = true;
    } else if (name == "--no-precheck") {
        options.precheck = false;
    } else if (name == "--trace") {
        options.traceFile = value;
    } else if (name == "--pcap") {
        options.pcapFile = value;
    } else if (name == "--stats") {
        options.stats = true;
    } else if (name == "--watch") {
        options.watch = true;
    } else if (name == "--polls") {
        const auto n = parseCount(value, 1);
        if (!n) return "неправильное число проходов «" + value + "»";
        options.polls = *n;
    } else if (name == "--duration") {
        const auto seconds = parseSeconds(value);
        if (!seconds) return "неправильная длительность «" + value + "»: нужно число секунд, например 10 или 1.5";
        options.durationSeconds = *seconds;
    } else if (name == "--reply-window") {
        const auto n = parseCount(value, 1);
        if (!n || *n > kLongestReplyWindowMs) return "неправильное окно ответа «" + value + "»: нужно 1..1000 мс";
        options.replyWindowMs = static_cast<int>(*n);
    } else if (name == "--interval-ticks") {
        const auto n = parseCount(value, 0);
        if (!n) return "неправильное число тиков «" + value + "»";
        options.intervalTicks = static_cast<int>(*n);
    } else if (name == "--count") {
        const auto n = parseCount(value, 1);
        if (!n) return "неправильное число строк «" + value + "»";
        options.count = *n;
    } else if (name == "--cycles") {
        const auto n = parseCount(value, 1);
        if (!n) return "неправильное число циклов «" + value + "»";
        options.cycles = *n;
    } else if (isGatewayOption(name)) {
        return applyGatewayOption(name, value, options.gateway);
    }
    return std::nullopt;
}

}  // namespace

char commandOfName(const std::string& name) {
    for (const CommandName& entry : kCommandNames)
        if (name == entry.name) return entry.command;
    if (name.size() == 1) {
        const char c = name == "t" ? 'T' : name == "u" ? 'U' : name[0];
        if (findCommandSpec(c) != nullptr) return c;
    }
    return 0;
}

std::optional<std::string> parseClientOptions(int argc, const char* const* argv, const char* environmentDevice,
                                              ClientOptions& options) {
    options = ClientOptions{};
    options.device = environmentDevice != nullptr && *environmentDevice != '\0' ? environmentDevice : kDefaultDevice;
    const pc::OptionScan scan = pc::scanOptions(argc, argv, kOptions, pc::OptionsStart::Dash);
    if (!scan.error.empty()) return scan.error;
    std::vector<std::string> positional;
    std::vector<std::pair<const pc::OptionSpec*, std::string>> given;
    for (const pc::ScannedArgument& argument : scan.arguments) {
        if (argument.option == nullptr) {
            positional.emplace_back(argument.text);
        } else if (argument.option->name == "--help") {
            options.help = true;
        } else if (argument.option->name == "--version") {
            options.version = true;
        } else {
            given.emplace_back(argument.option, argument.value);
        }
    }
    if (options.help || options.version) return std::nullopt;

    if (positional.empty()) return "не указана команда: scan, send, watch, run, monitor или fleet";
    for (const SubcommandName& entry : kSubcommands)
        if (positional[0] == entry.name) options.subcommand = entry.subcommand;
    if (options.subcommand == Subcommand::None) return "неизвестная команда «" + positional[0] + "»";

    for (const auto& [option, value] : given) {
        const std::string name(option->name);
        if (option->belongsTo != Any && (option->belongsTo & onlyOf(options.subcommand)) == 0)
            return "параметр " + name + " не относится к команде " + positional[0];
        if (auto error = applyOption(name, value, options)) return name + ": " + *error;
    }
    if (auto error = checkGatewayOptions(options.gateway)) return error;

    if (options.devices.empty()) options.devices.push_back(options.device);
    if (options.subcommand == Subcommand::Fleet) {
        if (positional.size() > 1) return "fleet: лишний аргумент «" + positional[1] + "»";
        if (!options.gateway.enabled()) return "fleet: нужен адрес брокера, --mqtt URL";
        return std::nullopt;
    }
    if (options.subcommand == Subcommand::Send) {
        if (options.devices.size() > 1) return "send: одно устройство, не несколько";
        if (positional.size() != 3) return "send: нужны адрес и команда, например send 3 test";
        options.command = commandOfName(positional[2]);
        if (options.command == 0) return "неизвестная команда КУ ТРК «" + positional[2] + "»";
        const bool broadcast = options.command == '0';
        const auto address = positional[1] == "0" && broadcast ? std::optional<int>(0) : parseAddress(positional[1]);
        if (!address) return "неправильный адрес «" + positional[1] + "»: нужно число 1..16";
        options.address = *address;
        if (options.dose && options.command != '1') return "параметр --dose только для команды dose";
        if (options.paramsGiven && options.command != '3') return "параметр --params только для команды setup";
        return std::nullopt;
    }
    for (std::size_t k = 1; k < positional.size(); ++k)
        if (auto error = parseAddressList(positional[k], options.addresses)) return error;
    options.addressesGiven = !options.addresses.empty();
    if (options.addresses.empty())
        for (int a = 1; a <= kControllers; ++a) options.addresses.push_back(a);
    return std::nullopt;
}

std::string clientUsage() {
    const pc::usage::HostUsage& host = pc::usage::hostUsage();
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
           "  monitor [АДРЕСА]        только слушать линию, ничего не передавая: обмены, запросы без\n"
           "                          ответа, плохие кадры и шум, с отметкой времени\n"
           "      --duration С        закончить через С секунд\n"
           "      --reply-window МС   ответ начинается не позже МС мс после запроса (по умолчанию 150)\n"
           "      --stats             в конце статистика: запросы, ответы, плохие кадры, задержки\n"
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
           "3 - устройство или файл протокола, трассы, pcap не открылись или не пишутся;\n"
           "130 - прервано " +
           host.clientInterrupted +
           " (scan, send).\n"
           "Читатель вывода ушёл (| head) - обычный конец, 0.\n";
}

}  // namespace zorvad::cli
