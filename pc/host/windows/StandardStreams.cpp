// Standard streams on Windows: bytes unchanged to pipes and files (no CR added), wide characters to
// a console, and the console's code page UTF-8 for the run, put back at the end.
#include "pc/host/StandardStreams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "pc/host/windows/ConsoleCodePage.h"
#include "pc/host/windows/WideText.h"

namespace pc::host {
namespace {

UINT savedOutputCodePage = 0;

HANDLE handleOf(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

void atExit() { restoreConsoleCodePage(); }

}  // namespace

void restoreConsoleCodePage() {
    if (savedOutputCodePage != 0) SetConsoleOutputCP(savedOutputCodePage);
}

void prepareStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (savedOutputCodePage == 0 && (isTerminal(stdout) || isTerminal(stderr))) {
        savedOutputCodePage = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
        std::atexit(atExit);
    }
}

// A write to a pipe whose reader went away fails; nothing ends the process.
void ignoreLostReader() {}

bool isTerminal(std::FILE* stream) {
    DWORD mode = 0;
    return GetConsoleMode(handleOf(stream), &mode) != 0;
}

bool writeText(std::FILE* stream, std::string_view utf8) {
    if (utf8.empty()) return std::fflush(stream) == 0;
    if (isTerminal(stream)) {
        std::fflush(stream);
        std::wstring wide = wideFromUtf8(utf8);
        DWORD done = 0;
        return WriteConsoleW(handleOf(stream), wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr) != 0;
    }
    const bool written = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
    return std::fflush(stream) == 0 && written;
}

}  // namespace pc::host
