#include "base/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zorvad {

namespace {

constexpr const char* kNotRegular = "not a regular file";

std::FILE* refuse(std::string* reason, const char* why) {
    if (reason != nullptr) *reason = why;
    return nullptr;
}

}  // namespace

std::FILE* openOutputFile(const char* path, std::string* reason) {
    // Something already there that is no regular file is not even opened: opening a named pipe for
    // writing waits for a reader, and a device may do anything.
    struct stat status {};
    if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode)) return refuse(reason, kNotRegular);
    // Without waiting all the same, should a pipe be put there meanwhile; the file is looked at again.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return refuse(reason, std::strerror(errno));
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return refuse(reason, kNotRegular);
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        return refuse(reason, std::strerror(error));
    }
    return file;
}

}  // namespace zorvad
