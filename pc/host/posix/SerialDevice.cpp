// The serial device: open with exclusive use, raw modes from the UART's registers, paced input.
#include "pc/host/posix/SerialDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "pc/host/LineFormat.h"
#include "pc/host/posix/ErrnoText.h"
#include "pc/host/posix/HostMachine.h"
#include "pc/host/posix/LineModes.h"

namespace pc::host {
namespace {

// Received bytes may wait to be read together for this many character times: half a 16550's
// FIFO, so a program that polls the UART instead of taking its interrupts loses none.
constexpr Nanoseconds kHeldCharacters = 8;

// At most this many reads empty the system's buffer when what came is thrown away.
constexpr int kDiscardReads = 64;

constexpr const char* kWentAway = "устройство пропало";

}  // namespace

LinkStamp linkStampOf(const std::string& path) {
    LinkStamp stamp;
    struct stat about {};
    if (lstat(path.c_str(), &about) != 0 || !S_ISLNK(about.st_mode)) return stamp;
    stamp.isLink = true;
    stamp.inode = static_cast<std::uint64_t>(about.st_ino);
    stamp.changedNs = static_cast<std::int64_t>(about.st_ctim.tv_sec) * kSecond + about.st_ctim.tv_nsec;
    return stamp;
}

SerialDevice::SerialDevice(HostMachine& host, std::string path, Nanoseconds reopenInterval)
    : host_(host), path_(std::move(path)), reopen_(reopenInterval) {
    received_.setCharacterTime(characterTimeOf(baud_, lineControl_));
    std::weak_ptr<int> alive = alive_;
    host_.onFinish([this, alive] {
        if (!alive.expired()) release();
    });
    host_.beforeWait([this, alive] {
        if (!alive.expired()) flush();
    });
}

SerialDevice::~SerialDevice() {
    detach();
    release();
}

void SerialDevice::attach(LineReceiver* receiver) { received_.attach(receiver); }

void SerialDevice::detach() { received_.detach(); }

bool SerialDevice::present() {
    if (fd_ < 0) reopenWhenDue();
    return fd_ >= 0 || (everOpened_ && !released_);
}

void SerialDevice::startTransmit(std::uint8_t byte) {
    if (fd_ < 0) reopenWhenDue();
    if (fd_ < 0) return;  // a silent line: the byte goes nowhere
    // Handed over together before the host next waits: one write for a burst of bytes.
    outgoing_.push_back(byte);
}

void SerialDevice::flush() {
    std::size_t done = 0;
    while (fd_ >= 0 && done < outgoing_.size()) {
        ssize_t n = ::write(fd_, outgoing_.data() + done, outgoing_.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full output queue drops the bytes, as a wire nobody listens on would.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        lose(n < 0 ? errnoText(errno) : kWentAway);
    }
    outgoing_.clear();
}

void SerialDevice::configure(int baud, std::uint8_t lineControl) {
    flush();  // what went out went at the old speed
    if (baud > 0) baud_ = baud;
    lineControl_ = lineControl;
    received_.setCharacterTime(characterTimeOf(baud_, lineControl_));
    if (fd_ >= 0) applyModes();
}

void SerialDevice::setModemControl(bool dtr, bool rts) {
    dtr_ = dtr;
    rts_ = rts;
    if (fd_ >= 0) applyModemControl();
}

void SerialDevice::release() {
    flush();
    closeFd();
    released_ = true;
}

void SerialDevice::reopenWhenDue() {
    if (released_) return;
    if (!reopen_.due(host_.now())) return;
    // The link left as it was: where it points may no longer be ours.
    if (everOpened_ && openedThrough_.isLink && linkStampOf(path_) == openedThrough_) return;
    open();
}

bool SerialDevice::open() {
    const LinkStamp through = linkStampOf(path_);
    int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem_ = deviceErrnoText(errno);
        return false;
    }
    auto fail = [&](const std::string& why) {
        ::close(fd);
        fd_ = -1;
        problem_ = why;
        return false;
    };
    if (!isatty(fd)) return fail("не последовательное устройство");
    // flock also keeps out a second ZORVAD run as root, which TIOCEXCL lets through.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(deviceErrnoText(errno));
    ioctl(fd, TIOCEXCL);
    fd_ = fd;
    appliedBaud_ = 0;
    appliedLineControl_ = -1;
    if (!applyModes()) return fail(errnoText(errno));
    applyModemControl();
    tcflush(fd_, TCIOFLUSH);
    host_.watch(fd_, POLLIN, [this](short revents) { readable(revents); });
    problem_.clear();
    everOpened_ = true;
    openedThrough_ = through;
    return true;
}

bool SerialDevice::applyModes() {
    std::uint8_t lcr = lineControl_ & 0x3F;  // the divisor latch and break bits are not the line's format
    if (baud_ == appliedBaud_ && lcr == appliedLineControl_) return true;
    termios modes{};
    if (tcgetattr(fd_, &modes) != 0) return false;
    setLineModes(modes, baud_, lcr);
    if (tcsetattr(fd_, TCSANOW, &modes) != 0) return false;
    appliedBaud_ = baud_;
    appliedLineControl_ = lcr;
    return true;
}

void SerialDevice::applyModemControl() {
    // A pty has no modem lines; that is no fault.
    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    ioctl(fd_, dtr_ ? TIOCMBIS : TIOCMBIC, &dtr);
    ioctl(fd_, rts_ ? TIOCMBIS : TIOCMBIC, &rts);
}

void SerialDevice::readable(short revents) {
    if (fd_ < 0) return;
    if (revents & POLLIN) {
        const std::size_t room = received_.room();
        std::vector<std::uint8_t> bytes;
        std::uint64_t overrun = 0;
        std::uint8_t buffer[512];
        bool anything = false;
        for (;;) {
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                anything = true;
                const std::size_t take = std::min(static_cast<std::size_t>(n), room - bytes.size());
                bytes.insert(bytes.end(), buffer, buffer + take);
                if (received_.attached()) overrun += static_cast<std::uint64_t>(n) - take;
                // A short read took all there was: a read more would only say so.
                if (static_cast<std::size_t>(n) < sizeof buffer) break;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            lose(n == 0 ? kWentAway : errnoText(errno));
            break;
        }
        // Bytes read once a hold is over were there when it ended; awaited bytes were in when
        // the first of them and the line's pace say.
        Nanoseconds readAt = std::min({host_.now(), heldTo_, host_.heldReadAt()});
        heldTo_ = INT64_MAX;
        const auto after = static_cast<Nanoseconds>(expected_) -
                           static_cast<Nanoseconds>(received_.size() + bytes.size());
        if (expected_ > 0 && awaitedEnd_ != INT64_MIN && after >= 0)
            readAt = std::min(readAt, awaitedEnd_ - after * characterTime());
        received_.store(bytes.data(), bytes.size(), overrun, readAt);
        if (fd_ >= 0 && anything) holdFor(readAt);
    }
    if (fd_ >= 0 && (revents & (POLLHUP | POLLERR | POLLNVAL))) lose(kWentAway);
}

// More of a reply is on its way: read it together, a few characters later. The bytes the
// program awaits are read together when the last of them can be in, reckoned from the first of
// them, whose read is the closest to when it came: a batch read later is stamped up to its read.
void SerialDevice::holdFor(Nanoseconds readAt) {
    // A listener that takes the reads stamps them by their read: each is read as it comes, but
    // for the rest of a frame it awaits, which cannot all be in before the line's pace says.
    if (received_.passesReads()) {
        if (expected_ > 0) host_.hold(fd_, readAt + static_cast<Nanoseconds>(expected_) * characterTime());
        return;
    }
    if (expected_ == 0 || received_.empty()) {
        host_.hold(fd_, readAt + kHeldCharacters * characterTime());
        return;
    }
    const auto toCome = static_cast<Nanoseconds>(expected_) - static_cast<Nanoseconds>(received_.size());
    if (toCome <= 0) return;
    // From when the bytes came by the host's clock: the machine may have run ahead of it (the
    // request it has just sent, whose echo comes back while it goes out), and a byte is never
    // handed over before the machine time reached, but the rest of the line comes at the wire's pace.
    const Nanoseconds last = std::min(received_.lastCame(), readAt) + toCome * characterTime();
    if (awaitedEnd_ == INT64_MIN) awaitedEnd_ = last;
    // Past the reckoned end the far end is late: from what came last, then. The reply's last byte,
    // once its time is past, wakes the host as it comes; and always where the exchange ends with it:
    // a hold reckoned from the first byte's read would carry that read's own lateness over to it,
    // and the next request would go out that much later.
    const bool late = awaitedEnd_ <= host_.now();
    if (toCome == 1 && (late || lastAtOnce_)) return;
    const Nanoseconds until = (late ? last : awaitedEnd_) - (lastAtOnce_ ? characterTime() : 0);
    heldTo_ = until;
    host_.hold(fd_, until);
}

void SerialDevice::expect(int bytes) {
    // A count that grows is a new reply awaited.
    if (bytes <= 0 || bytes > expected_) awaitedEnd_ = INT64_MIN;
    expected_ = std::max(0, bytes);
}

void SerialDevice::discardReceived() {
    received_.discard();
    if (fd_ < 0) return;
    // What the system still holds for us came before now too.
    std::uint8_t buffer[512];
    for (int reads = 0; reads < kDiscardReads;) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            ++reads;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // nothing more, or a device going away, which the next poll sees
    }
}

void SerialDevice::lose(const std::string& reason) {
    closeFd();
    problem_ = reason;
    reopen_.tried(host_.now());
}

void SerialDevice::closeFd() {
    outgoing_.clear();
    if (fd_ < 0) return;
    host_.unwatch(fd_);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace pc::host
