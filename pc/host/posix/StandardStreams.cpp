// Standard streams on POSIX: the bytes as they are; SIGPIPE ignored where a lost reader must be an error.
#include "pc/host/StandardStreams.h"

#include <unistd.h>

#include <csignal>

namespace pc::host {

// A terminal takes UTF-8 as it is.
void prepareStandardStreams() {}

void ignoreLostReader() { std::signal(SIGPIPE, SIG_IGN); }

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool writeText(std::FILE* stream, std::string_view utf8) {
    const bool written = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
    return std::fflush(stream) == 0 && written;
}

}  // namespace pc::host
