// The C runtime's argv and environment are in the ANSI code page, which cannot hold every letter
// (a Cyrillic path on a Western Windows, or any on a Chinese one): the wide originals are taken.
#include "pc/host/ProgramArguments.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <mutex>
#include <set>

#include "pc/host/windows/WideText.h"

namespace pc::host {

ProgramArguments::ProgramArguments(int argc, char** argv) {
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide != nullptr && n > 0) {
        for (int i = 0; i < n; ++i) text_.push_back(utf8FromWide(wide[i]));
    } else {
        text_.assign(argv, argv + argc);
    }
    if (wide != nullptr) LocalFree(wide);
    for (std::string& a : text_) pointers_.push_back(a.data());
    pointers_.push_back(nullptr);
}

const char* environmentVariable(const char* name) {
    // Every value given out is kept: the callers hold the pointer, as getenv's.
    static std::mutex guard;
    static std::set<std::string> values;
    const std::wstring wideName = wideFromUtf8(name);
    DWORD n = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (n == 0) return nullptr;
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(wideName.c_str(), value.data(), n);
    if (n >= value.size()) return nullptr;
    value.resize(n);
    std::lock_guard<std::mutex> lock(guard);
    return values.insert(utf8FromWide(value)).first->c_str();
}

}  // namespace pc::host
