// The PC's file calls on a POSIX file system: stat/open without waiting, mkstemp, fsync, rename.
#include "pc/HostFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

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

bool replaceFile(const char* name, const std::uint8_t* data, std::size_t size) {
    std::string target = name;
    struct stat old {};
    bool exists = ::lstat(name, &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) {
        char* resolved = ::realpath(name, nullptr);
        if (resolved == nullptr) return false;
        target = resolved;
        std::free(resolved);
        if (::stat(target.c_str(), &old) != 0) return false;
    }
    // One that cannot be read may hold the user's data, and a read-only one would refuse a
    // plain write too.
    if (exists && (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), R_OK | W_OK, AT_EACCESS) != 0))
        return false;

    std::string tempName = target + ".XXXXXX";
    int fd = ::mkstemp(tempName.data());
    if (fd < 0) return false;
    mode_t mask = ::umask(0);
    ::umask(mask);
    // The old file's permissions and, where we may, its owner and group stay.
    bool ok = ::fchmod(fd, exists ? old.st_mode & 07777 : 0666 & ~mask) == 0;
    if (ok && exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        [[maybe_unused]] int kept = ::fchown(fd, old.st_uid, old.st_gid);
    }
    ok = ok && writeAll(fd, data, size);
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(tempName.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempName.c_str());
        return false;
    }
    std::string folder = target.find('/') == std::string::npos ? "." : target.substr(0, target.rfind('/') + 1);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace pc
