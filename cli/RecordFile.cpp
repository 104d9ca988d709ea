#include "cli/RecordFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/OutputFile.h"

namespace zorvad::cli {

RecordFile::~RecordFile() { close(); }

bool RecordFile::open(const std::string& path) {
    close();
    path_ = path;
    failed_ = false;
    std::string reason;
    file_ = openOutputFile(path.c_str(), &reason);
    if (file_ == nullptr) {
        error_ = reason;
        return false;
    }
    size_ = 0;
    return true;
}

bool RecordFile::write(std::string_view record) {
    if (file_ == nullptr || failed_) return false;
    // Straight to the descriptor, never through the stream's buffer: each record is on disk when
    // written, and a failed one can be taken back whole.
    const int fd = fileno(file_);
    std::size_t done = 0;
    while (done < record.size()) {
        const ssize_t n = ::write(fd, record.data() + done, record.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        error_ = n < 0 ? std::strerror(errno) : "запись не идёт";
        failed_ = true;
        // What part of the record got in is cut off again: the file ends with a whole record.
        if (ftruncate(fd, static_cast<off_t>(size_)) != 0) error_ += "; последняя запись не удалена";
        return false;
    }
    size_ += static_cast<long long>(record.size());
    return true;
}

void RecordFile::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace zorvad::cli
