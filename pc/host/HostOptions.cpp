#include "pc/host/HostOptions.h"

#include <string_view>

namespace pc::host {

namespace {

constexpr std::string_view kPortOptions[2] = {"--com1", "--com2"};

HostOptions badUsage(HostOptions options, std::string error) {
    options.action = HostAction::BadUsage;
    options.error = std::move(error);
    return options;
}

}  // namespace

HostOptions parseHostOptions(int argc, const char* const* argv, std::string com1, std::string com2) {
    HostOptions options;
    options.devices[0] = std::move(com1);
    options.devices[1] = std::move(com2);
    if (argc > 0 && argv[0] != nullptr) options.programArguments.push_back(argv[0]);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string_view argument = argv[i];
        if (optionsEnded || !argument.starts_with("--")) {
            options.programArguments.push_back(argv[i]);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool hasValue = equals != std::string_view::npos;
        int port = -1;
        for (int p = 0; p < 2; ++p)
            if (name == kPortOptions[p]) port = p;
        if (port >= 0) {
            std::string_view device;
            if (hasValue) {
                device = argument.substr(equals + 1);
            } else if (i + 1 < argc && argv[i + 1] != nullptr) {
                device = argv[++i];
            } else {
                return badUsage(std::move(options), "параметру " + std::string(name) + " нужно устройство");
            }
            if (device.empty())
                return badUsage(std::move(options), "параметру " + std::string(name) + " нужно устройство");
            options.devices[port] = std::string(device);
            continue;
        }
        if (name == "--sim" || name == "--help" || name == "--version") {
            if (hasValue) return badUsage(std::move(options), "параметр " + std::string(name) + " без значения");
            if (name == "--sim") {
                options.devices[0] = options.devices[1] = kSimulatorDevice;
                continue;
            }
            options.action = name == "--help" ? HostAction::Help : HostAction::Version;
            return options;
        }
        return badUsage(std::move(options), "неизвестный параметр «" + std::string(argument) + "»");
    }
    return options;
}

std::string zorvadUsage() {
    return "Использование: zorvad [КЛЮЧИ] [ПАРАМЕТРЫ]\n"
           "Программа проверки КУ ТРК: опрос, прогон, команды и настройка контроллеров,\n"
           "до 16 на одной линии COM1 или COM2.\n"
           "\n"
           "Ключи программы (вместо \"-\" можно писать \"/\"):\n"
           "  -1, -2                      порт COM1 или COM2\n"
           "  -19200, -9600, -4800, -2400 скорость обмена\n"
           "  -m                          монохромный режим\n"
           "  -d                          окно \"О программе\" при запуске\n"
           "  -?, -h                      подсказка по ключам запуска программы\n"
           "\n"
           "Параметры:\n"
           "  --com1 УСТРОЙСТВО, --com1=УСТРОЙСТВО\n"
           "                              что стоит за COM1: последовательное устройство\n"
           "                              или sim (встроенный имитатор контроллеров)\n"
           "  --com2 УСТРОЙСТВО, --com2=УСТРОЙСТВО\n"
           "                              то же для COM2\n"
           "  --sim                       встроенный имитатор на обоих портах\n"
           "  --help                      этот текст\n"
           "  --version                   версия программы\n"
           "  --                          дальше только ключи программы\n"
           "\n"
           "Переменные окружения:\n"
           "  ZORVAD_COM1, ZORVAD_COM2    устройства COM1 и COM2, если не заданы параметрами\n"
           "                              (по умолчанию /dev/ttyS0 и /dev/ttyS1)\n"
           "  TERM                        тип терминала; нужен экран не меньше 80x25\n"
           "\n"
           "Файлы (в текущем каталоге):\n"
           "  zorvad.cfg                  настройки, сохраняемые режимом \"Настройка\"\n"
           "  zorvad.log                  протокол обмена режима \"Команды\" (F2)\n"
           "\n"
           "Код выхода:\n"
           "  0   обычное завершение, также после подсказки по ключам и после выхода\n"
           "      с предупреждения при запуске\n"
           "  1   выход по Ctrl-Break, по сигналу завершения или при потере терминала;\n"
           "      нет терминала, или терминал (его тип или кодировка) не может показать программу\n"
           "  2   неправильные параметры\n"
           "  70  внутренний сбой\n";
}

}  // namespace pc::host
