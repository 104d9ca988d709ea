// A file the client writes in the course of its work (--trace, --pcap): opened without blocking,
// regular files only, written a whole record at a time.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zorvad::cli {

class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Creates or empties `path`. A FIFO, a device or anything else that is not a regular file is
    // refused at once, never waited for. False with the reason in error().
    bool open(const std::string& path);
    // Appends one record whole, or leaves the file as it was before it (a full disk): false, with
    // the reason in error(), and every later write refused.
    bool write(std::string_view record);
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    void close();

private:
    std::FILE* file_ = nullptr;
    long long size_ = 0;
    bool failed_ = false;
    std::string path_;
    std::string error_;
};

}  // namespace zorvad::cli
