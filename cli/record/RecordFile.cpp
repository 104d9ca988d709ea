#include "cli/record/RecordFile.h"

#include "base/OutputFile.h"
#include "pc/HostFile.h"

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
    // Straight to the file, never through the stream's buffer: each record is on disk when
    // written, and a failed one can be taken back whole.
    std::string reason;
    if (!pc::writeToFile(file_, record.data(), record.size(), &reason)) {
        error_ = reason.empty() ? "запись не идёт" : reason;
        failed_ = true;
        // What part of the record got in is cut off again: the file ends with a whole record.
        if (!pc::cutFile(file_, size_)) error_ += "; последняя запись не удалена";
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
