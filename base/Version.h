// The program's version: the About window, the --version option and the package all read it here.
#pragma once

#include <string>

// CMakeLists.txt reads the number from this line for the package; keep it a plain literal.
#define ZORVAD_VERSION "1.1"

namespace zorvad {

inline constexpr const char* kProgramVersion = ZORVAD_VERSION;

// What --version prints (UTF-8), for each of the programs.
inline std::string versionText(const char* program) {
    return std::string(program) + " (ZORVAD) " + ZORVAD_VERSION +
           "\nПрограмма проверки КУ ТРК серии ВЕГУР. Версия " ZORVAD_VERSION "\n";
}

}  // namespace zorvad
