// zorvad-sim: the controller simulator on a pty or a serial device.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Version.h"
#include "pc/host/SimPort.h"
#include "sim/Simulator.h"
#include "sim/WireClock.h"

namespace {

constexpr int kBadOptions = 2;
constexpr int kFailure = 1;
// With no reply due, wake now and then all the same: dispensing goes on with the clock.
constexpr std::int64_t kIdleWakeNs = 250'000'000;

constexpr const char* kUsage =
    "Использование: zorvad-sim [--pty ПУТЬ | --device УСТРОЙСТВО] [--baud 2400|4800|9600|19200] [-v]\n"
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
    "Код выхода: 0 - остановлен по SIGINT или SIGTERM, 1 - устройство не открылось\n"
    "или пропало, 2 - неправильные параметры.\n";

struct Options {
    std::string pty;
    std::string device;
    int baud = 9600;
    bool verbose = false;
    bool help = false;
    bool version = false;
    std::vector<sim::ControllerConfig> controllers;
};

int badOptions(const std::string& message) {
    std::fprintf(stderr, "zorvad-sim: %s\nTry 'zorvad-sim --help'.\n", message.c_str());
    return kBadOptions;
}

// Parses the command line; returns an exit code when the program must stop at once.
std::optional<int> parseOptions(int argc, char** argv, Options& options) {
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
            if (i + 1 >= argc) return badOptions(std::string(name) + " needs a value");
            value = argv[++i];
        } else if (!takesValue && value) {
            return badOptions(std::string(name) + " takes no value");
        }

        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else if (name == "-v" || name == "--verbose") {
            options.verbose = true;
        } else if (name == "--pty") {
            if (value->empty()) return badOptions("--pty needs a path");
            options.pty = *value;
        } else if (name == "--device") {
            if (value->empty()) return badOptions("--device needs a device");
            options.device = *value;
        } else if (name == "--baud") {
            const std::string& v = *value;
            if (v != "2400" && v != "4800" && v != "9600" && v != "19200")
                return badOptions("--baud must be 2400, 4800, 9600 or 19200, not \"" + v + "\"");
            options.baud = std::stoi(v);
        } else if (name == "--controller") {
            std::string error;
            const auto config = sim::parseControllerSpec(*value, error);
            if (!config) return badOptions("--controller " + *value + ": " + error);
            if (seen[config->address])
                return badOptions("--controller " + *value + ": address " + std::to_string(config->address) +
                                  " given twice");
            seen[config->address] = true;
            options.controllers.push_back(*config);
        } else {
            return badOptions("unknown option \"" + std::string(arg) + "\"");
        }
    }
    if (options.help || options.version) return std::nullopt;
    if (!options.pty.empty() && !options.device.empty()) return badOptions("--pty and --device exclude each other");
    return std::nullopt;
}

void traceFrame(std::int64_t start, sim::Simulator::TraceKind kind, sim::Nanoseconds t,
                const std::vector<std::uint8_t>& bytes) {
    static constexpr const char* kLabels[] = {"in  ", "out ", "skip"};
    std::string line;
    char cell[8];
    for (std::uint8_t b : bytes) {
        std::snprintf(cell, sizeof cell, " %02X", b);
        line += cell;
    }
    const double seconds = static_cast<double>(t - start) / 1e9;
    std::fprintf(stderr, "%10.3f %s%s\n", seconds, kLabels[static_cast<int>(kind)], line.c_str());
}

int serve(const Options& options) {
    pc::host::catchStopSignals();
    std::string error;
    std::unique_ptr<pc::host::SimPort> port =
        options.device.empty() ? pc::host::SimPort::createPty(options.pty, options.baud, error)
                               : pc::host::SimPort::openDevice(options.device, options.baud, error);
    if (!port) {
        std::fprintf(stderr, "zorvad-sim: %s\n", error.c_str());
        return kFailure;
    }

    sim::Simulator simulator(options.controllers.empty() ? sim::defaultLine() : options.controllers, options.baud);
    const std::int64_t start = pc::host::steadyNow();
    if (options.verbose)
        simulator.setTrace([start](sim::Simulator::TraceKind kind, sim::Nanoseconds t,
                                   const std::vector<std::uint8_t>& bytes) { traceFrame(start, kind, t, bytes); });

    if (options.device.empty() && options.pty.empty()) {
        std::printf("%s\n", port->path().c_str());
        std::fflush(stdout);
    }
    std::fprintf(stderr, "zorvad-sim: %s%s%s, %d baud, %zu controllers\n",
                 options.pty.empty() ? "" : options.pty.c_str(), options.pty.empty() ? "" : " -> ",
                 port->path().c_str(), options.baud,
                 options.controllers.empty() ? sim::defaultLine().size() : options.controllers.size());

    // On a pty the master's bytes come as fast as it writes them; a real device's UART has
    // already paced them.
    const bool paceInput = options.device.empty();
    sim::WireClock wire(options.baud);
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> output;
    for (;;) {
        const std::int64_t now = pc::host::steadyNow();
        output.clear();
        for (const auto& timed : simulator.takeOutput(now)) output.push_back(timed.byte);
        if (!output.empty()) port->write(output);  // a reply nobody takes is lost, as on a wire

        const std::optional<sim::Nanoseconds> due = simulator.nextOutputTime();
        const std::int64_t deadline = due ? *due : now + kIdleWakeNs;
        input.clear();
        const pc::host::SimPort::Wait result = port->wait(deadline, input);
        const std::int64_t arrived = pc::host::steadyNow();
        for (std::uint8_t b : input) simulator.receive(b, paceInput ? wire.arrival(arrived) : arrived);
        if (result == pc::host::SimPort::Wait::Stop) return 0;
        if (result == pc::host::SimPort::Wait::Failed) {
            std::fprintf(stderr, "zorvad-sim: %s\n", port->problem().c_str());
            return kFailure;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const auto code = parseOptions(argc, argv, options)) return *code;
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(zorvad::versionText("zorvad-sim").c_str(), stdout);
        return 0;
    }
    return serve(options);
}
