// The PC's file calls on a POSIX file system: stat/open without waiting, mkstemp, fsync, rename.
#include "pc/HostFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "pc/host/posix/ErrnoText.h"

namespace pc {
namespace {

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

constexpr const char* kNotRegular = "не обычный файл";

std::FILE* refuse(std::string* reason, const std::string& why) {
    if (reason != nullptr) *reason = why;
    return nullptr;
}

// The open regular file `fd` as a stream; `fd` is closed when it cannot be one.
std::FILE* streamOf(int fd, const char* mode, std::string* reason) {
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        return refuse(reason, host::errnoText(error));
    }
    return file;
}

}  // namespace

long readRegularFile(const char* name, std::uint8_t* data, std::size_t size) {
    struct stat status {};
    if (::stat(name, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return static_cast<long>(got);
}

bool replaceFile(const char* name, const std::uint8_t* data, std::size_t size, std::string* reason) {
    auto failed = [reason](const char* why = nullptr) {
        if (reason != nullptr) *reason = why != nullptr ? why : host::errnoText(errno);
        return false;
    };
    std::string target = name;
    struct stat old {};
    bool exists = ::lstat(name, &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) {
        char* resolved = ::realpath(name, nullptr);
        if (resolved == nullptr) return failed();
        target = resolved;
        std::free(resolved);
        if (::stat(target.c_str(), &old) != 0) return failed();
    }
    // One that cannot be read may hold the user's data, and a read-only one would refuse a
    // plain write too.
    if (exists && !S_ISREG(old.st_mode)) return failed(kNotRegular);
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), R_OK | W_OK, AT_EACCESS) != 0) return failed();

    // A complete new file, flushed to the disk, then renamed over the old one. The new file has no
    // name while it is written, so that a process killed meanwhile leaves nothing behind; it is
    // linked under a temporary name only for the rename. Where the file system has no unnamed
    // files, a named temporary file.
    std::string folder = target.find('/') == std::string::npos ? "." : target.substr(0, target.rfind('/') + 1);
    mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = exists ? old.st_mode & 07777 : 0666 & ~mask;
    // The old file's permissions and, where we may, its owner and group stay.
    auto fill = [&](int fd) {
        bool ok = ::fchmod(fd, mode) == 0;
        if (ok && exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
            [[maybe_unused]] int kept = ::fchown(fd, old.st_uid, old.st_gid);
        }
        ok = ok && writeAll(fd, data, size);
        ok = ok && ::fsync(fd) == 0;
        if (!ok && reason != nullptr) *reason = host::errnoText(errno);
        return ok;
    };

    std::string tempName;
    bool ok = false;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const bool written = fill(fd);
        ok = written && linkUnnamed(fd, target, tempName);
        ok = (::close(fd) == 0) && ok;
        if (!written) return false;  // the reason is fill's
    }
    if (!ok) {
        if (!tempName.empty()) ::unlink(tempName.c_str());
        tempName = target + ".XXXXXX";
        fd = ::mkstemp(tempName.data());
        if (fd < 0) return failed();
        ok = fill(fd);
        ok = (::close(fd) == 0) && ok;
    }
    if (ok && std::rename(tempName.c_str(), target.c_str()) != 0) ok = failed();
    if (!ok) {
        ::unlink(tempName.c_str());
        return false;
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::FILE* openRegularFileForWriting(const char* path, std::string* reason) {
    // Something already there that is no regular file is not even opened: opening a named pipe for
    // writing waits for a reader, and a device may do anything.
    struct stat status {};
    if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode)) return refuse(reason, kNotRegular);
    // Without waiting all the same, should a pipe be put there meanwhile; the file is looked at again.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return refuse(reason, host::errnoText(errno));
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return refuse(reason, kNotRegular);
    }
    return streamOf(fd, "wb", reason);
}

std::FILE* openRegularFileForReading(const char* path, std::string* reason) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refuse(reason, host::errnoText(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return refuse(reason, kNotRegular);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return streamOf(fd, "rb", reason);
}

bool moveFileOver(const char* from, const char* to, std::string* reason) {
    if (std::rename(from, to) == 0) return true;
    if (reason != nullptr) *reason = host::errnoText(errno);
    return false;
}

bool writeToFile(std::FILE* stream, const void* data, std::size_t size, std::string* reason) {
    const int fd = ::fileno(stream);
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (reason != nullptr) *reason = n < 0 ? host::errnoText(errno) : "";
        return false;
    }
    return true;
}

bool cutFile(std::FILE* stream, long long size) { return ::ftruncate(::fileno(stream), static_cast<off_t>(size)) == 0; }

bool othersMayReadOrWrite(const char* path) {
    struct stat status {};
    return ::stat(path, &status) == 0 && (status.st_mode & (S_IROTH | S_IWOTH)) != 0;
}

PathAtLink lookAtLink(const char* path) {
    PathAtLink found;
    struct stat status {};
    if (::lstat(path, &status) != 0) return found;
    if (!S_ISLNK(status.st_mode)) {
        found.kind = PathAtLink::Kind::Other;
        return found;
    }
    found.kind = PathAtLink::Kind::Link;
    char target[4096];
    const ssize_t n = ::readlink(path, target, sizeof target);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof target) found.target.assign(target, static_cast<std::size_t>(n));
    if (::stat(path, &status) != 0)
        found.leadsNowhere = errno == ENOENT;
    else
        found.leadsToDevice = S_ISCHR(status.st_mode);
    return found;
}

}  // namespace pc
