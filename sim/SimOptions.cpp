#include "sim/SimOptions.h"

#include <string_view>

#include "pc/LongOptions.h"

namespace sim {

namespace {

constexpr pc::OptionSpec kOptions[] = {
    {"--pty", true},
    {"--device", true, false, "устройство"},
    {"--tap", true, false, "путь"},
    {"--baud", true},
    {"--controller", true},
    {"--echo"},
    {"-v"},
    {"--verbose"},
    {"-h", false, true},
    {"--help", false, true},
    {"--version", false, true},
};

}  // namespace

std::optional<std::string> parseSimOptions(int argc, const char* const* argv, SimOptions& options) {
    const pc::OptionScan scan = pc::scanOptions(argc, argv, kOptions, pc::OptionsStart::Dash);
    if (!scan.error.empty()) return scan.error;
    bool seen[17] = {};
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
        } else if (name == "--baud") {
            if (value != "2400" && value != "4800" && value != "9600" && value != "19200")
                return "--baud: скорость «" + value + "» не из 2400, 4800, 9600, 19200";
            options.baud = std::stoi(value);
        } else {
            std::string error;
            const auto config = parseControllerSpec(value, error);
            if (!config) return "--controller «" + value + "»: " + error;
            if (seen[config->address])
                return "--controller «" + value + "»: адрес " + std::to_string(config->address) + " уже занят";
            seen[config->address] = true;
            options.controllers.push_back(*config);
        }
    }
    if (options.help || options.version) return std::nullopt;
    if (!options.pty.empty() && !options.device.empty()) return "параметры --pty и --device несовместимы";
    return std::nullopt;
}

std::string simUsage() {
    return "Использование: zorvad-sim [--pty ПУТЬ | --device УСТРОЙСТВО] [--baud 2400|4800|9600|19200] [-v]\n"
           "                          [--tap ПУТЬ] [--echo]\n"
           "                          [--controller АДРЕС:ВИД[,ключ=значение...]]...\n"
           "\n"
           "Имитатор до 16 контроллеров КУ ТРК на одной последовательной линии.\n"
           "\n"
           "Параметры:\n"
           "  --pty ПУТЬ        создать pty и сделать ПУТЬ символической ссылкой на него\n"
           "                    (ссылка удаляется при выходе)\n"
           "  --device УСТРОЙСТВО\n"
           "                    работать на настоящем последовательном устройстве\n"
           "                    (без обоих параметров pty создаётся, его путь выводится)\n"
           "  --baud N          скорость линии: 2400, 4800, 9600 (по умолчанию) или 19200\n"
           "  --tap ПУТЬ        ещё один pty (ПУТЬ - ссылка на него), куда идёт каждый байт линии\n"
           "                    в обе стороны, по порядку и в то время, когда он прошёл\n"
           "  --echo            линия возвращает мастеру каждый его байт, как преобразователь RS-485\n"
           "                    с эхом: запрос целиком приходит назад раньше ответа\n"
           "  -v, --verbose     каждый кадр, принятый и выданный, в шестнадцатеричном виде\n"
           "                    на стандартный вывод ошибок\n"
           "  --controller ОПИСАНИЕ\n"
           "                    контроллер на линии, можно повторять. Без них линия по умолчанию:\n"
           "                    по контроллеру каждого вида на адресах 1..10; на 11..13 остановленный,\n"
           "                    в аварии и с неверной контрольной суммой; 14..16 пусты\n"
           "  -h, --help        этот текст\n"
           "  --version         версия программы\n"
           "\n"
           "ОПИСАНИЕ - АДРЕС:ВИД[,ключ=значение...], АДРЕС 1..16, ВИД один из plain, plain-silent-t,\n"
           "vegur30, vegur34, vegur40, vegur42, vegur60, vegur301, vegur302, vegur150; ключи:\n"
           "  step=МЛ  flow=Л/МИН  version=Ц.Ц  params=XXXX  dip=HHHHHH  circuits=H  state=1..7\n"
           "  turnaround=МС  fault=silent|late|badcheck|foreign|noise|short\n"
           "\n"
           "Переменные окружения: нет. Файлы: только ПУТИ ссылок --pty и --tap.\n"
           "Код выхода: 0 - остановлен по SIGINT, SIGTERM, SIGHUP или SIGQUIT, 1 - устройство\n"
           "не открылось или пропало, 2 - неправильные параметры.\n";
}

}  // namespace sim
