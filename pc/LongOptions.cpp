/*
 * Sorts a command line into options and operands against the caller's table, and words the Russian
 * messages for bad usage. scanOptions classes each argument with isOption, looks it up with
 * findOption and returns at the first error, so a non-empty error means the list holds only what
 * came before it.
 */
#include "pc/LongOptions.h"

namespace pc {

namespace {

const OptionSpec* findOption(std::span<const OptionSpec> options, std::string_view name) {
    for (const OptionSpec& option : options)
        if (option.name == name) return &option;
    return nullptr;
}

// The values the option tables name whose first word is masculine: "нужен файл", not "нужно файл".
constexpr std::string_view kMasculineValues[] = {"файл", "путь", "адрес"};

std::string neededText(std::string_view valueIs) {
    // Without a space find gives npos and substr keeps the whole phrase; "путь к файлу" is judged
    // by "путь".
    const std::string_view head = valueIs.substr(0, valueIs.find(' '));
    for (std::string_view word : kMasculineValues)
        if (head == word) return "нужен " + std::string(valueIs);
    return "нужно " + std::string(valueIs);
}

bool isOption(std::string_view argument, OptionsStart start) {
    if (start == OptionsStart::DoubleDash) return argument.starts_with("--");
    // "--" passes as an option in both modes, which lets scanOptions see it as the end marker.
    return argument.starts_with("-") && argument != "-";
}

}  // namespace

OptionScan scanOptions(int argc, const char* const* argv, std::span<const OptionSpec> options, OptionsStart start) {
    OptionScan scan;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string_view argument = argv[i];
        if (optionsEnded || !isOption(argument, start)) {
            scan.arguments.push_back({nullptr, argv[i], {}});
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Only a long option carries its value after "=".
        const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
        // The first "=" splits: "--device=a=b" gives "--device" and "a=b". "-v=1" stays whole and
        // matches only an entry of that very name.
        const std::string_view name = argument.substr(0, equals);
        const OptionSpec* option = findOption(options, name);
        if (option == nullptr) {
            scan.error = "неизвестный параметр «" + std::string(argument) + "»";
            return scan;
        }
        // Points into the caller's table and argv, so both must outlive the scan result.
        ScannedArgument scanned{option, argv[i], {}};
        if (option->takesValue) {
            if (equals != std::string_view::npos) {
                scanned.value = std::string(argument.substr(equals + 1));
            } else if (i + 1 < argc && argv[i + 1] != nullptr) {
                scanned.value = argv[++i];
            }
            // "--name=", a missing last argument and a null next one all end here.
            if (scanned.value.empty()) {
                scan.error = "параметру " + std::string(name) + " " + neededText(option->valueIs);
                return scan;
            }
        } else if (equals != std::string_view::npos) {
            scan.error = "параметр " + std::string(name) + " без значения";
            return scan;
        }
        scan.arguments.push_back(std::move(scanned));
        // Stored before the stop, so the caller still finds the ending option, last in the list.
        if (option->endsScan) return scan;
    }
    return scan;
}

std::string usageErrorText(std::string_view program, std::string_view message) {
    std::string text(program);
    text += ": ";
    text += message;
    text += "\nПодробнее: ";
    text += program;
    text += " --help\n";
    return text;
}

}  // namespace pc
