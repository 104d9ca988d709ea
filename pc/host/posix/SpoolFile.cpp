// A spool on a POSIX file system: open with O_APPEND, flock against a second program, fdatasync
// on a thread of its own, a replacement locked before it is renamed into place.
#include "pc/SpoolFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "pc/host/posix/ErrnoText.h"

namespace pc {
namespace {

std::string systemReason() { return host::errnoText(errno); }

// Shared by append() and replace(). A write may take only part: of 10 bytes, 4 accepted leave
// `data` 4 further on and `size` at 6 for the next round. On failure the bytes already accepted
// stay in the file. A size of 0 succeeds without a write.
bool writeAll(int fd, const char* data, std::size_t size, std::string& reason) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = systemReason();
            return false;
        }
        // Without this a write that takes nothing would be repeated forever; errno says nothing
        // here, so the reason is given in words.
        if (n == 0) {
            reason = "файл не принял данных";
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Opens `path` for appending, a regular file only, and takes its lock without waiting.
int openLocked(const std::string& path, int flags, SpoolOpen& outcome, std::string& reason) {
    // The type can be checked only once the path is open, so O_NONBLOCK and O_NOCTTY keep a path
    // that turns out to be a device or a terminal from holding the open up or becoming the
    // controlling terminal.
    const int fd = ::open(path.c_str(), flags | O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        outcome = SpoolOpen::Failed;
        reason = systemReason();
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        outcome = SpoolOpen::Failed;
        reason = "это не обычный файл";
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close(), which may change it.
        const bool busy = errno == EWOULDBLOCK;
        reason = busy ? "файл занят другой программой" : systemReason();
        ::close(fd);
        outcome = busy ? SpoolOpen::Busy : SpoolOpen::Failed;
        return -1;
    }
    outcome = SpoolOpen::Opened;
    return fd;
}

// Owns a locked descriptor. One mutex guards the descriptor's replacement and the flags shared
// with the sync thread; append(), cut() and readAll() do not take it.
class PosixSpoolFile final : public SpoolFile {
public:
    PosixSpoolFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~PosixSpoolFile() override {
        // The thread exists only after a sync() that did not wait. It must be joined before the
        // descriptor it syncs is closed.
        if (syncer_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ending_ = true;
            }
            wake_.notify_all();
            syncer_.join();
        }
        if (fd_ >= 0) ::close(fd_);
    }
    PosixSpoolFile(const PosixSpoolFile&) = delete;
    PosixSpoolFile& operator=(const PosixSpoolFile&) = delete;

    bool readAll(std::string& data, std::string& reason) override {
        data.clear();
        char buffer[65536];
        off_t offset = 0;
        while (true) {
            // pread() takes its own offset and leaves the descriptor's alone. A file of 100000
            // bytes normally comes as 65536, then 34464, then 0 for the end.
            const ssize_t n = ::pread(fd_, buffer, sizeof buffer, offset);
            if (n < 0) {
                if (errno == EINTR) continue;
                reason = systemReason();
                return false;
            }
            if (n == 0) return true;
            data.append(buffer, static_cast<std::size_t>(n));
            offset += n;
        }
    }
    bool append(const void* data, std::size_t size, std::string& reason) override {
        return writeAll(fd_, static_cast<const char*>(data), size, reason);
    }
    bool sync(std::string& reason, bool wait) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // A failure of the background sync surfaces here, at the next call of either kind, and is
        // reported once; that call starts no sync of its own.
        if (!failure_.empty()) {
            reason.swap(failure_);
            failure_.clear();
            return false;
        }
        if (wait) {
            if (::fdatasync(fd_) == 0) return true;
            reason = systemReason();
            return false;
        }
        if (!syncer_.joinable()) syncer_ = std::thread([this] { syncInBackground(); });
        // A flag, not a count: several requests before the thread wakes become one fdatasync. True
        // then means only that the sync was asked for.
        wanted_ = true;
        lock.unlock();
        wake_.notify_all();
        return true;
    }
    bool cut(std::size_t size, std::string& reason) override {
        // O_APPEND puts the next append at the new end. A size beyond the present end would
        // lengthen the file with zero bytes.
        if (::ftruncate(fd_, static_cast<off_t>(size)) == 0) return true;
        reason = systemReason();
        return false;
    }
    bool replace(const void* data, std::size_t size, std::string& reason) override {
        // Never while the background sync holds the descriptor about to be closed.
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string fresh = path_ + ".new";
        SpoolOpen outcome{};
        ::unlink(fresh.c_str());
        // O_EXCL after the unlink guarantees a new, empty file. The flock belongs to the open
        // file, not to its name, so it stays held across the rename.
        const int fd = openLocked(fresh, O_CREAT | O_EXCL, outcome, reason);
        if (fd < 0) return false;
        // Synced before the rename, so `path_` never names contents that are not yet on disk.
        // Until the rename succeeds, the old file and `fd_` stay in use.
        if (!writeAll(fd, static_cast<const char*>(data), size, reason) || ::fdatasync(fd) != 0 ||
            ::rename(fresh.c_str(), path_.c_str()) != 0) {
            if (reason.empty()) reason = systemReason();
            ::close(fd);
            ::unlink(fresh.c_str());
            return false;
        }
        // The folder's entry too, so the new name survives a power cut.
        const std::size_t slash = path_.rfind('/');
        // "/var/a" gives "/var", "/a" gives "/", and a bare "a" gives ".".
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
        if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        ::close(fd_);
        fd_ = fd;
        return true;
    }

private:
    void syncInBackground() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            // The condition is tested under the mutex, so a request made before the thread first
            // waits is not lost.
            wake_.wait(lock, [&] { return wanted_ || ending_; });
            if (ending_) return;
            wanted_ = false;
            // The mutex stays held during the fdatasync, which is what keeps replace() from
            // closing `fd_` under it; a sync() called meanwhile waits too.
            if (::fdatasync(fd_) != 0) failure_ = systemReason();
        }
    }

    std::string path_;
    int fd_;  // changed only by replace(), on the caller's thread, under mutex_
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread syncer_;
    bool wanted_ = false;
    bool ending_ = false;
    std::string failure_;
};

}  // namespace

std::unique_ptr<SpoolFile> openSpoolFile(const std::string& path, SpoolOpen& outcome, std::string& reason) {
    const int fd = openLocked(path, O_CREAT, outcome, reason);
    if (fd < 0) return nullptr;
    // From here the object owns the descriptor, and closing it releases the lock.
    return std::make_unique<PosixSpoolFile>(path, fd);
}

bool renameAside(const std::string& from, const std::string& to, std::string& reason) {
    // link() fails when `to` already exists, where rename() would silently replace it.
    if (::link(from.c_str(), to.c_str()) != 0 || ::unlink(from.c_str()) != 0) {
        reason = systemReason();
        return false;
    }
    return true;
}

bool pathExists(const std::string& path) {
    struct stat status {};
    // lstat() does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace pc
