// The PC's file calls on Windows: a file opened for reading only when it is a disk file, and
// replaced whole through a temporary file and ReplaceFile, which keeps the old one's attributes
// and access rights.
#include "pc/HostFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "pc/host/windows/ErrorText.h"
#include "pc/host/windows/WideText.h"

namespace pc {
namespace {

// The UTF-8 name as Windows takes it.
std::wstring wide(const char* name) { return host::wideFromUtf8(name); }

// ReplaceFile wants whole paths (Wine's refuses a name in the current folder).
std::wstring fullPath(const std::wstring& name) {
    DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (n == 0) return name;
    std::wstring path(n, L'\0');
    n = GetFullPathNameW(name.c_str(), n, path.data(), nullptr);
    if (n == 0 || n >= path.size()) return name;
    path.resize(n);
    return path;
}

std::FILE* refuse(std::string* reason, const std::string& why) {
    if (reason != nullptr) *reason = why;
    return nullptr;
}

// The handle just opened, as a stream of `flags` and `mode`; the handle is closed when no stream is
// made of it. A device name (NUL, COM1, CON) opens too, as no file: only a disk file is taken.
std::FILE* diskFileStream(HANDLE file, int flags, const char* mode, std::string* reason) {
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return refuse(reason, "не обычный файл");
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return refuse(reason, "сбой открытия потока");
    }
    std::FILE* stream = _fdopen(fd, mode);
    if (stream == nullptr) {
        _close(fd);
        return refuse(reason, "сбой открытия потока");
    }
    return stream;
}

}  // namespace

long readRegularFile(const char* utf8Name, std::uint8_t* data, std::size_t size) {
    const std::wstring name = wide(utf8Name);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
    // Another program that holds the file without sharing it makes it one that cannot be read.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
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

bool replaceFile(const char* utf8Name, const std::uint8_t* data, std::size_t size, std::string* reason) {
    auto failed = [reason](const char* why = nullptr) {
        if (reason != nullptr) *reason = why != nullptr ? std::string(why) : host::errorText(GetLastError());
        return false;
    };
    const std::wstring name = wide(utf8Name);
    DWORD attributes = GetFileAttributesW(name.c_str());
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A read-only file is refused, as a plain write would refuse it.
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return failed("не обычный файл");
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) return failed("файл только для чтения");
    if (exists) {
        HANDLE probe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) return failed();
        bool disk = GetFileType(probe) == FILE_TYPE_DISK;
        CloseHandle(probe);
        if (!disk) return failed("не обычный файл");
    }
    std::wstring tempName = name + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
    HANDLE file = CreateFileW(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed();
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
        ok = exists ? ReplaceFileW(fullPath(name).c_str(), fullPath(tempName).c_str(), nullptr,
                                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                    : MoveFileExW(tempName.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    if (!ok) {
        failed();
        DeleteFileW(tempName.c_str());
    }
    return ok;
}

std::FILE* openRegularFileForWriting(const char* utf8Path, std::string* reason) {
    const std::wstring path = wide(utf8Path);
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return refuse(reason, "не обычный файл");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return refuse(reason, host::errorText(GetLastError()));
    return diskFileStream(file, _O_WRONLY, "wb", reason);
}

std::FILE* openRegularFileForReading(const char* path, std::string* reason) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return refuse(reason, host::errorText(GetLastError()));
    return diskFileStream(file, _O_RDONLY, "rb", reason);
}

bool moveFileOver(const char* from, const char* to, std::string* reason) {
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (reason != nullptr) *reason = host::errorText(GetLastError());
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
            if (reason != nullptr) *reason = host::errorText(GetLastError());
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
    // SetEndOfFile acts at the file pointer, so that moves first. It stays there, and the next
    // writeToFile continues from size.
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool othersMayReadOrWrite(const char*) { return false; }

// Windows has no ptys to link to: a link is never one to take over.
PathAtLink lookAtLink(const char* path) {
    PathAtLink found;
    std::error_code failure;
    const auto status = std::filesystem::symlink_status(path, failure);
    if (failure || !std::filesystem::exists(status)) return found;
    found.kind = std::filesystem::is_symlink(status) ? PathAtLink::Kind::Link : PathAtLink::Kind::Other;
    return found;
}

}  // namespace pc
