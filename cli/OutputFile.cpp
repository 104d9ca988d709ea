#include "cli/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zorvad::cli {

OutputFile::~OutputFile() { close(); }

bool OutputFile::open(const std::string& path) {
    close();
    path_ = path;
    failed_ = false;
    // O_NONBLOCK: a FIFO with no reader must not hold the client in open().
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        error_ = "не обычный файл";
        return false;
    }
    // Emptied only once it is known to be a regular file.
    if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, 0) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = 0;
    return true;
}

bool OutputFile::write(std::string_view record) {
    if (fd_ < 0 || failed_) return false;
    std::size_t done = 0;
    while (done < record.size()) {
        const ssize_t n = ::write(fd_, record.data() + done, record.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        error_ = n < 0 ? std::strerror(errno) : "запись не идёт";
        failed_ = true;
        // What part of the record got in is cut off again: the file ends with a whole record.
        if (ftruncate(fd_, size_) != 0) {
        }
        return false;
    }
    size_ += static_cast<long long>(record.size());
    return true;
}

void OutputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace zorvad::cli
