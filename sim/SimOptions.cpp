#include "sim/SimOptions.h"

#include <string_view>

namespace sim {

std::optional<std::string> parseSimOptions(int argc, const char* const* argv, SimOptions& options) {
    bool seen[17] = {};
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view name = arg;
        std::optional<std::string> value;
        if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
            name = arg.substr(0, arg.find('='));
            value = std::string(arg.substr(arg.find('=') + 1));
        }
        const bool takesValue = name == "--pty" || name == "--device" || name == "--baud" || name == "--controller";
        if (takesValue && !value) {
            if (i + 1 >= argc) return std::string(name) + " needs a value";
            value = argv[++i];
        } else if (!takesValue && value) {
            return std::string(name) + " takes no value";
        }

        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else if (name == "-v" || name == "--verbose") {
            options.verbose = true;
        } else if (name == "--pty") {
            if (value->empty()) return "--pty needs a path";
            options.pty = *value;
        } else if (name == "--device") {
            if (value->empty()) return "--device needs a device";
            options.device = *value;
        } else if (name == "--baud") {
            const std::string& v = *value;
            if (v != "2400" && v != "4800" && v != "9600" && v != "19200")
                return "--baud must be 2400, 4800, 9600 or 19200, not \"" + v + "\"";
            options.baud = std::stoi(v);
        } else if (name == "--controller") {
            std::string error;
            const auto config = parseControllerSpec(*value, error);
            if (!config) return "--controller " + *value + ": " + error;
            if (seen[config->address])
                return "--controller " + *value + ": address " + std::to_string(config->address) + " given twice";
            seen[config->address] = true;
            options.controllers.push_back(*config);
        } else {
            return "unknown option \"" + std::string(arg) + "\"";
        }
    }
    if (options.help || options.version) return std::nullopt;
    if (!options.pty.empty() && !options.device.empty()) return "--pty and --device exclude each other";
    return std::nullopt;
}

std::string simUsage() {
    return "Использование: zorvad-sim [--pty ПУТЬ | --device УСТРОЙСТВО] [--baud 2400|4800|9600|19200] [-v]\n"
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
           "Переменные окружения: нет. Файлы: только ПУТЬ ссылки --pty.\n"
           "Код выхода: 0 - остановлен по SIGINT, SIGTERM, SIGHUP или SIGQUIT, 1 - устройство\n"
           "не открылось или пропало, 2 - неправильные параметры.\n";
}

}  // namespace sim
