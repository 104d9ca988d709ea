// POSIX hands over the bytes the user typed: UTF-8 in a UTF-8 locale, kept as they are.
#include "pc/host/ProgramArguments.h"

#include <cstdlib>

namespace pc::host {

ProgramArguments::ProgramArguments(int argc, char** argv) : text_(argv, argv + argc) {
    for (std::string& a : text_) pointers_.push_back(a.data());
    pointers_.push_back(nullptr);
}

const char* environmentVariable(const char* name) { return std::getenv(name); }

}  // namespace pc::host
