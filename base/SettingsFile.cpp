#include "base/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "base/SpeedTable.h"

namespace zorvad {

int settingsLoaded = 0;

namespace {

constexpr char kSignature[11] = {'Z', 'O', 'R', 'V', 'A', 'D', '_', '1', '.', '1', '\0'};

// One 16-bit field of the file: where it sits, the record's member, its range.
struct WordField {
    std::size_t offset;
    int Settings::*member;
    int maximum;
};

constexpr WordField kWordFields[] = {
    {11, &Settings::port, 1},
    {13, &Settings::speedCode, kHighestSpeedCode},
    {15, &Settings::extensionsEnabled, 1},
    {17, &Settings::precheckEnabled, 1},
    {19, &Settings::extraCommandsEnabled, 1},
    {25, &Settings::monochrome, 1},
};
constexpr std::size_t kPriceOffset = 21;
constexpr int kPriceMaximum = 999999;

std::uint8_t byteAt(const std::uint8_t* data, std::size_t size, std::size_t i) {
    return i < size ? data[i] : 0xFF;  // a read past the end gives FFh
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Gives the unnamed file `fd` a new name beside `target`, in `name`; false when it cannot.
bool linkUnnamed(int fd, const std::string& target, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".";
        for (int k = 0; k < 6; ++k) name += kLetters[random() % (sizeof kLetters - 1)];
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        // Without /proc, the same by the descriptor itself, which needs a privilege.
        if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
        if (errno != EEXIST) break;
    }
    name.clear();
    return false;
}

}  // namespace

SettingsBytes encodeSettings(const Settings& values) {
    SettingsBytes bytes{};
    std::memcpy(bytes.data(), kSignature, sizeof kSignature);
    for (const WordField& field : kWordFields) {
        auto v = static_cast<std::uint32_t>(values.*field.member);
        bytes[field.offset] = static_cast<std::uint8_t>(v);
        bytes[field.offset + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    auto price = static_cast<std::uint32_t>(values.price);
    for (std::size_t k = 0; k < 4; ++k) bytes[kPriceOffset + k] = static_cast<std::uint8_t>(price >> (8 * k));
    return bytes;
}

int decodeSettings(const std::uint8_t* data, std::size_t size, Settings& out) {
    for (std::size_t i = 0; i < sizeof kSignature; ++i)
        if (byteAt(data, size, i) != static_cast<std::uint8_t>(kSignature[i])) return 2;
    Settings read = out;
    for (const WordField& field : kWordFields) {
        int v = byteAt(data, size, field.offset) + 256 * byteAt(data, size, field.offset + 1);
        if (v > field.maximum) return 2;
        read.*field.member = v;
    }
    std::uint32_t price = 0;
    for (std::size_t k = 0; k < 4; ++k)
        price |= static_cast<std::uint32_t>(byteAt(data, size, kPriceOffset + k)) << (8 * k);
    auto signedPrice = static_cast<std::int32_t>(price);
    if (signedPrice < 0 || signedPrice > kPriceMaximum) return 2;
    read.price = signedPrice;
    out = read;
    return 0;
}

namespace {

int readFile(Settings& out) {
    // No kind of file may hold the start (a named pipe, a device): only a regular file is read,
    // opened without waiting; anything else is a file that cannot be read.
    struct stat status {};
    if (::stat(kSettingsFileName, &status) != 0 || !S_ISREG(status.st_mode)) return 1;
    int fd = ::open(kSettingsFileName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 1;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return 1;
    }
    SettingsBytes bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return decodeSettings(bytes.data(), got, out);
}

int writeFile() {
    // The file replaced is the one a symbolic link names, so that the link stays.
    std::string target = kSettingsFileName;
    struct stat old {};
    bool exists = ::lstat(kSettingsFileName, &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) {
        char* resolved = ::realpath(kSettingsFileName, nullptr);
        if (resolved == nullptr) return 1;
        target = resolved;
        std::free(resolved);
        if (::stat(target.c_str(), &old) != 0) return 1;
    }
    // Only a regular file the user may read and write is replaced: one that cannot be read may
    // hold the technician's settings, and a read-only one would refuse a plain write too.
    if (exists && (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), R_OK | W_OK, AT_EACCESS) != 0))
        return 1;

    // A complete new file, flushed to the disk, then renamed over the old one: a crash or a full disk
    // leaves either the old file or the new one. The new file has no name while it is written, so
    // that a process killed meanwhile leaves nothing behind; it is linked under a temporary name
    // only for the rename. Where the file system has no unnamed files, a named temporary file.
    std::string folder = target.find('/') == std::string::npos ? "." : target.substr(0, target.rfind('/') + 1);
    mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = exists ? old.st_mode & 07777 : 0666 & ~mask;
    SettingsBytes bytes = encodeSettings(settings);
    // The old file's permissions and, where we may, its owner and group stay.
    auto fill = [&](int fd) {
        bool ok = ::fchmod(fd, mode) == 0;
        if (ok && exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
            [[maybe_unused]] int kept = ::fchown(fd, old.st_uid, old.st_gid);
        }
        ok = ok && writeAll(fd, bytes.data(), bytes.size());
        return ok && ::fsync(fd) == 0;
    };

    std::string tempName;
    bool ok = false;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const bool written = fill(fd);
        ok = written && linkUnnamed(fd, target, tempName);
        ok = (::close(fd) == 0) && ok;
        if (!written) return 1;
    }
    if (!ok) {
        if (!tempName.empty()) ::unlink(tempName.c_str());
        tempName = target + ".XXXXXX";
        fd = ::mkstemp(tempName.data());
        if (fd < 0) return 1;
        ok = fill(fd);
        ok = (::close(fd) == 0) && ok;
    }
    ok = ok && std::rename(tempName.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempName.c_str());
        return 1;
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

}  // namespace

int readSettings() {
    Settings read = settings;
    const int result = readFile(read);
    if (result == 0) useSettings(read);
    settingsLoaded = result == 0 ? 1 : 0;
    return result;
}

int writeSettings() {
    const int result = writeFile();
    if (result == 0) settingsLoaded = 1;
    return result;
}

void resetSettingsFile() { settingsLoaded = 0; }

}  // namespace zorvad
