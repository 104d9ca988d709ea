/*
 * Turns the command line of zorvad-sim into a checked SimOptions and derives from it what the
 * simulator is built of. parseSimOptions scans argv against the option table, stores each value as
 * it comes, then tests the combinations once all are known. On success, or when help or version is
 * asked for, it returns nothing; otherwise it returns a Russian message. lineModelOf and lineOf
 * take the finished options and give the line's timing and its controllers, and simUsage builds
 * the help text.
 */
#include "sim/SimOptions.h"

#include <string_view>

#include "pc/HostUsage.h"
#include "pc/LongOptions.h"
#include "sim/Frame.h"
#include "sim/KindTable.h"

namespace sim {

namespace {

// The names here and the branches of parseSimOptions go together: an option added without its own
// branch falls into the last one and is read as a controller description.
constexpr pc::OptionSpec kOptions[] = {
    {"--pty", true, false, "путь"},
    {"--device", true, false, "устройство"},
    {"--tap", true, false, "путь"},
    {"--baud", true},
    {"--chunk", true, false, "число байтов"},
    {"--latency", true, false, "число миллисекунд"},
    {"--no-pacing"},
    {"--controller", true},
    {"--replay", true, false, "файл"},
    {"--replay-fallback", true, false, "вид"},
    {"--echo"},
    {"-v"},
    {"--verbose"},
    {"-h", false, true},
    {"--help", false, true},
    {"--version", false, true},
};

// A whole number from `least` to `most`, digits only.
std::optional<int> numberIn(const std::string& text, int least, int most) {
    // Six digits at most, so the conversion below cannot overflow an int. Signs and spaces are
    // refused and leading zeros count towards the length: "0016" gives 16, "0000016" gives
    // nothing.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < least || value > most) return std::nullopt;
    return value;
}

// The help text repeats this limit and the next one as plain digits, so a change here needs the
// same change in simUsage.
constexpr int kMostChunk = 4096;
constexpr int kMostLatencyMs = 255;

}  // namespace

// Values are written into `options` while the arguments are walked, so after an error it may be
// partly filled. Nothing is reset first: controllers are added to those `options` already holds.
std::optional<std::string> parseSimOptions(int argc, const char* const* argv, SimOptions& options) {
    const pc::OptionScan scan = pc::scanOptions(argc, argv, kOptions, pc::OptionsStart::Dash);
    if (!scan.error.empty()) return scan.error;
    // One slot more than the highest address, so that an address is its own index and slot 0 stays
    // spare.
    bool seen[kMaxAddress + 1] = {};  // by address
    for (const pc::ScannedArgument& argument : scan.arguments) {
        if (argument.option == nullptr) return "неизвестный параметр «" + std::string(argument.text) + "»";
        const std::string_view name = argument.option->name;
        const std::string& value = argument.value;
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else if (name == "-v" || name == "--verbose") {
            options.verbose = true;
        } else if (name == "--echo") {
            options.echo = true;
        } else if (name == "--tap") {
            options.tap = value;
        } else if (name == "--pty") {
            options.pty = value;
        } else if (name == "--device") {
            options.device = value;
        } else if (name == "--chunk") {
            // The value is checked before it is stored: "0" and "4097" both give the message,
            // "4096" passes.
            const auto chunk = numberIn(value, 1, kMostChunk);
            if (!chunk) return "--chunk: «" + value + "» не число байтов от 1 до " + std::to_string(kMostChunk);
            options.chunk = *chunk;
        } else if (name == "--latency") {
            const auto latency = numberIn(value, 1, kMostLatencyMs);
            if (!latency)
                return "--latency: «" + value + "» не число миллисекунд от 1 до " + std::to_string(kMostLatencyMs);
            options.latencyMs = *latency;
        } else if (name == "--no-pacing") {
            options.pacing = false;
        } else if (name == "--replay") {
            options.replay = value;
        } else if (name == "--replay-fallback") {
            // An unknown name leaves the optional empty, which is also how "not given" looks, so
            // it has to be refused here.
            options.replayFallback = kindNamed(value);
            if (!options.replayFallback) return "--replay-fallback: неизвестный вид контроллера «" + value + "»";
        } else if (name == "--baud") {
            // Compared as text, so "09600" is refused too, and the conversion below gets nothing
            // but one of these four.
            if (value != "2400" && value != "4800" && value != "9600" && value != "19200")
                return "--baud: скорость «" + value + "» не из 2400, 4800, 9600, 19200";
            options.baud = std::stoi(value);
        } else {
            // What is left is --controller, which may be repeated; each use adds one controller to
            // the line.
            std::string error;
            const auto config = parseControllerSpec(value, error);
            if (!config) return "--controller «" + value + "»: " + error;
            // Two controllers on one address would both claim the same request, so the second is
            // an error: with 3:plain given, 3:vegur30 is refused. The address is used as an index
            // without a range test, so it must come from the parser within 0..kMaxAddress.
            if (seen[config->address])
                return "--controller «" + value + "»: адрес " + std::to_string(config->address) + " уже занят";
            seen[config->address] = true;
            options.controllers.push_back(*config);
        }
    }
    // Help and version skip the checks of combinations below, so --help works next to --pty and
    // --device together. A bad value has already ended the loop with its error, even with --help
    // on the line.
    if (options.help || options.version) return std::nullopt;
    // These checks wait until the whole command line is read, so the order of the options does not
    // matter.
    if (!options.pty.empty() && !options.device.empty()) return "параметры --pty и --device несовместимы";
    // Without pacing each reply is a single write, which leaves nothing to cut up. An explicit
    // --chunk 1 equals the default and passes.
    if (!options.pacing && options.chunk > 1) return "параметры --no-pacing и --chunk несовместимы";
    // The test for an empty tap matters: both paths are empty by default and would otherwise count
    // as equal. The paths are compared as text, without looking at the file system.
    if (!options.tap.empty() && options.tap == options.pty)
        return "--pty и --tap: один и тот же путь «" + options.tap + "», а нужны два разных";
    // In a replay the recording decides who answers, and lineOf would drop the controllers listed
    // here, so the pair is refused rather than ignored.
    if (!options.replay.empty() && !options.controllers.empty())
        return "параметры --replay и --controller несовместимы";
    if (options.replayFallback && options.replay.empty()) return "параметр --replay-fallback - только с --replay";
    return std::nullopt;
}

LineModel lineModelOf(const SimOptions& options) {
    LineModel model;
    // On a pty the master's bytes come as fast as it writes them; a real device's UART has
    // already paced them.
    model.paceInput = options.device.empty();
    model.pacing = options.pacing;
    model.chunk = static_cast<std::size_t>(options.chunk);
    // Milliseconds to nanoseconds: the default 16 becomes 16'000'000.
    model.latencyNs = static_cast<std::int64_t>(options.latencyMs) * 1'000'000;
    return model;
}

// An empty result has a meaning of its own: in a replay with no fallback there is no simulated
// controller, and a request the recording lacks meets silence.
std::vector<ControllerConfig> lineOf(const SimOptions& options) {
    if (options.replay.empty()) return options.controllers.empty() ? defaultLine() : options.controllers;
    std::vector<ControllerConfig> line;
    // The simulator asks its responder, the recording, first and turns to these controllers when
    // it has no answer. Which addresses will need that is not known beforehand, so each from 1 to
    // kMaxAddress gets one, with the defaults of ControllerConfig apart from address and kind.
    if (options.replayFallback)
        for (int address = 1; address <= kMaxAddress; ++address) {
            ControllerConfig c;
            c.address = address;
            c.kind = *options.replayFallback;
            line.push_back(c);
        }
    return line;
}

// The parts that depend on the host come from hostUsage; the rest is fixed text. Its ranges,
// defaults and the count of 16 controllers are typed by hand and have to follow the constants
// above, SimOptions and kMaxAddress.
std::string simUsage() {
    const pc::usage::HostUsage& host = pc::usage::hostUsage();
    // Starting from a std::string makes the + signs join text; two bare literals cannot be added.
    return std::string("Использование: zorvad-sim ") + host.simSynopsis +
           "                          [--chunk N [--latency МС] | --no-pacing] [--echo]\n"
           "                          [--controller АДРЕС:ВИД[,ключ=значение...]]...\n"
           "                          [--replay ФАЙЛ [--replay-fallback ВИД]]\n"
           "\n"
           "Имитатор до 16 контроллеров КУ ТРК на одной последовательной линии.\n"
           "\n"
           "Параметры:\n" +
           host.simLineOptions + "  --baud N          скорость линии: 2400, 4800, 9600 (по умолчанию) или 19200\n" +
           host.simTapOption +
           "  --chunk N         ответы отдаются мастеру кусками до N байтов (1..4096), как их\n"
           "                    отдаёт USB-переходник; кусок - одна запись\n"
           "  --latency МС      таймер задержки переходника (1..255 мс, по умолчанию 16):\n"
           "                    неполный кусок отдаётся после МС тишины на линии\n"
           "  --no-pacing       линия без темпа: каждый ответ одной записью, как только готов,\n"
           "                    запросы принимаются так быстро, как приходят\n"
           "  --echo            линия возвращает мастеру каждый его байт, как преобразователь RS-485\n"
           "                    с эхом: запрос целиком приходит назад раньше ответа\n"
           "  -v, --verbose     каждый кадр, принятый и выданный, в шестнадцатеричном виде\n"
           "                    на стандартный вывод ошибок\n"
           "  --controller ОПИСАНИЕ\n"
           "                    контроллер на линии, можно повторять. Без них линия по умолчанию:\n"
           "                    по контроллеру каждого вида на адресах 1..10; на 11..13 остановленный,\n"
           "                    в аварии и с неверной контрольной суммой; 14..16 пусты\n"
           "  --replay ФАЙЛ     контроллеры записи линии (pcap, pcapng, трасса, zorvad.log)\n"
           "                    отвечают, как отвечали: на тот же запрос (адрес, команда, числа) -\n"
           "                    следующий записанный ответ, после последнего - снова последний,\n"
           "                    с записанной задержкой и ошибками; на незнакомый запрос - молчание\n"
           "  --replay-fallback ВИД\n"
           "                    на незнакомый запрос отвечает имитатор контроллера этого вида\n"
           "  -h, --help        этот текст\n"
           "  --version         версия программы\n"
           "\n"
           "ОПИСАНИЕ - АДРЕС:ВИД[,ключ=значение...], АДРЕС 1..16, ВИД один из plain, plain-silent-t,\n"
           "vegur30, vegur34, vegur40, vegur42, vegur60, vegur301, vegur302, vegur150; ключи:\n"
           "  step=МЛ  flow=Л/МИН  version=Ц.Ц  params=XXXX  dip=HHHHHH  circuits=H  state=1..7\n"
           "  turnaround=МС  fault=silent|late|badcheck|foreign|noise|short|nostart|\n"
           "  shortdose\n"
           "\n" +
           host.simFilesAndStop;
}

}  // namespace sim
