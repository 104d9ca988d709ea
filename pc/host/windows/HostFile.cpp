// The PC's file calls on Windows: a file opened for reading only when it is a disk file, and
// replaced whole through a temporary file and ReplaceFile, which keeps the old one's attributes
// and access rights.
#include "pc/HostFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

namespace pc {
namespace {

// ReplaceFile wants whole paths (Wine's refuses a name in the current folder).
std::string fullPath(const std::string& name) {
    char path[MAX_PATH];
    DWORD n = GetFullPathNameA(name.c_str(), MAX_PATH, path, nullptr);
    return n > 0 && n < MAX_PATH ? std::string(path, n) : name;
}

// The system's reason, in English: the log's reason is for the program's own messages.
std::string reasonOf(DWORD error) {
    char text[256] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                             MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    std::string reason(text, n);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(error) : reason;
}

std::FILE* refuse(std::string* reason, const std::string& why) {
    if (reason != nullptr) *reason = why;
    return nullptr;
}

}  // namespace

long readRegularFile(const char* name, std::uint8_t* data, std::size_t size) {
    DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
    // Another program that holds the file without sharing it makes it one that cannot be read.
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return -1;
    }
    std::size_t got = 0;
    while (got < size) {
        DWORD n = 0;
        if (!ReadFile(file, data + got, static_cast<DWORD>(size - got), &n, nullptr) || n == 0) break;
        got += n;
    }
    CloseHandle(file);
    return static_cast<long>(got);
}

bool replaceFile(const char* name, const std::uint8_t* data, std::size_t size) {
    DWORD attributes = GetFileAttributesA(name);
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A read-only file is refused, as a plain write would refuse it.
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) return false;
    if (exists) {
        HANDLE probe = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) return false;
        bool disk = GetFileType(probe) == FILE_TYPE_DISK;
        CloseHandle(probe);
        if (!disk) return false;
    }
    std::string tempName = std::string(name) + "." + std::to_string(GetCurrentProcessId()) + ".new";
    HANDLE file = CreateFileA(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    std::size_t put = 0;
    while (ok && put < size) {
        DWORD n = 0;
        ok = WriteFile(file, data + put, static_cast<DWORD>(size - put), &n, nullptr) && n > 0;
        put += n;
    }
    ok = ok && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    if (ok) {
        ok = exists ? ReplaceFileA(fullPath(name).c_str(), fullPath(tempName).c_str(), nullptr,
                                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                    : MoveFileExA(tempName.c_str(), name, MOVEFILE_WRITE_THROUGH);
    }
    if (!ok) DeleteFileA(tempName.c_str());
    return ok;
}

std::FILE* openRegularFileForWriting(const char* path, std::string* reason) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return refuse(reason, "not a regular file");
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return refuse(reason, reasonOf(GetLastError()));
    // A device name (NUL, COM1, CON) opens too, as no file.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return refuse(reason, "not a regular file");
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return refuse(reason, "cannot be opened");
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        _close(fd);
        return refuse(reason, "cannot be opened");
    }
    return stream;
}

std::FILE* openRegularFileForReading(const char* path, std::string* reason) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return refuse(reason, reasonOf(GetLastError()));
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return refuse(reason, "not a regular file");
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return refuse(reason, "cannot be opened");
    }
    std::FILE* stream = _fdopen(fd, "rb");
    if (stream == nullptr) {
        _close(fd);
        return refuse(reason, "cannot be opened");
    }
    return stream;
}

bool moveFileOver(const char* from, const char* to, std::string* reason) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    if (reason != nullptr) *reason = reasonOf(GetLastError());
    return false;
}

bool writeToFile(std::FILE* stream, const void* data, std::size_t size, std::string* reason) {
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(file, bytes + done, chunk, &n, nullptr)) {
            if (reason != nullptr) *reason = reasonOf(GetLastError());
            return false;
        }
        if (n == 0) {
            if (reason != nullptr) reason->clear();
            return false;
        }
        done += n;
    }
    return true;
}

bool cutFile(std::FILE* stream, long long size) {
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    LARGE_INTEGER at;
    at.QuadPart = size;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool othersMayRead(const char*) { return false; }

}  // namespace pc
