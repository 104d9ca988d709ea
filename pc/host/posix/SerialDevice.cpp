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

#include "pc/host/posix/HostMachine.h"
#include "pc/host/InputHold.h"
#include "pc/host/posix/LineModes.h"

namespace pc::host {
namespace {

// Received bytes may wait to be read together for this many character times: half a 16550's
// FIFO, so a program that polls the UART instead of taking its interrupts loses none.
constexpr Nanoseconds kHeldCharacters = 8;

// A pty, or an adapter's driver buffer, can hand over bytes faster than the line's speed; a UART
// cannot take them in faster. What waits to reach it is held to this much of the line's time, and
// the rest is lost as an overrun, so that a flood neither grows memory nor delays what follows it.
constexpr Nanoseconds kStoreTime = kSecond;
// Never less than a 16550's FIFO.
constexpr std::size_t kLeastStore = 16;
// At most this many reads empty the system's buffer when what came is thrown away.
constexpr int kDiscardReads = 64;

std::string reasonFor(int error) {
    switch (error) {
        case EACCES:
        case EPERM: return "Permission denied (add the user to the dialout group)";
        case EBUSY:
        case EWOULDBLOCK: return "Device or resource busy (in use by another program)";
        default: return std::strerror(error);
    }
}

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
    : host_(host), path_(std::move(path)), reopenInterval_(reopenInterval) {
    std::weak_ptr<int> alive = alive_;
    host_.onFinish([this, alive] {
        if (!alive.expired()) release();
    });
}

SerialDevice::~SerialDevice() {
    detach();
    release();
}

void SerialDevice::attach(LineReceiver* receiver) { receiver_ = receiver; }

void SerialDevice::detach() {
    receiver_ = nullptr;
    received_.clear();
    if (deliveryPending_) cancel(deliveryEvent_);
    deliveryPending_ = false;
}

bool SerialDevice::present() {
    if (fd_ < 0) reopenWhenDue();
    return fd_ >= 0 || (everOpened_ && !released_);
}

void SerialDevice::transmit(std::uint8_t byte) {
    if (fd_ < 0) reopenWhenDue();
    if (fd_ < 0) return;  // a silent line: the byte goes nowhere
    for (;;) {
        ssize_t n = ::write(fd_, &byte, 1);
        if (n == 1) return;
        if (n < 0 && errno == EINTR) continue;
        // A full output queue drops the byte, as a wire nobody listens on would.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        lose(n < 0 ? std::strerror(errno) : "the device went away");
        return;
    }
}

void SerialDevice::configure(int baud, std::uint8_t lineControl) {
    if (baud > 0) baud_ = baud;
    lineControl_ = lineControl;
    if (fd_ >= 0) applyModes();
}

void SerialDevice::setModemControl(bool dtr, bool rts) {
    dtr_ = dtr;
    rts_ = rts;
    if (fd_ >= 0) applyModemControl();
}

void SerialDevice::release() {
    closeFd();
    released_ = true;
}

void SerialDevice::reopenWhenDue() {
    if (released_) return;
    Nanoseconds now = host_.now();
    if (attempted_ && now - lastAttempt_ < reopenInterval_) return;
    attempted_ = true;
    lastAttempt_ = now;
    // The link left as it was: where it points may no longer be ours.
    if (everOpened_ && openedThrough_.isLink && linkStampOf(path_) == openedThrough_) return;
    open();
}

bool SerialDevice::open() {
    const LinkStamp through = linkStampOf(path_);
    int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem_ = reasonFor(errno);
        return false;
    }
    auto fail = [&](const std::string& why) {
        ::close(fd);
        fd_ = -1;
        problem_ = why;
        return false;
    };
    if (!isatty(fd)) return fail("not a serial device");
    // flock also keeps out a second ZORVAD run as root, which TIOCEXCL lets through.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(reasonFor(errno));
    ioctl(fd, TIOCEXCL);
    fd_ = fd;
    appliedBaud_ = 0;
    appliedLineControl_ = -1;
    if (!applyModes()) return fail(std::strerror(errno));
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
        // Nobody listening: the bytes go, as on a wire nobody listens on.
        const std::size_t limit = receiver_ ? storeLimit() : 0;
        const std::size_t room = limit - std::min(limit, received_.size());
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
                if (receiver_) overrun += static_cast<std::uint64_t>(n) - take;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            lose(n == 0 ? "the device went away" : std::strerror(errno));
            break;
        }
        Nanoseconds readAt = host_.now();
        Nanoseconds notBefore = std::max(machineTime(), lastRead_);
        lastRead_ = readAt;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            received_.push_back({bytes[i], arrivalOf(readAt, i, bytes.size(), characterTime(), notBefore)});
        if (overrun > 0) {
            dropped_ += overrun;
            receiver_->overrunOnLine();
        }
        scheduleDelivery();
        // More of a reply is on its way: read it together, a few characters later.
        if (fd_ >= 0 && anything) host_.hold(fd_, readAt + kHeldCharacters * characterTime());
    }
    if (fd_ >= 0 && (revents & (POLLHUP | POLLERR | POLLNVAL))) lose("the device went away");
}

void SerialDevice::discardReceived() {
    received_.clear();
    if (deliveryPending_) cancel(deliveryEvent_);
    deliveryPending_ = false;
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

std::size_t SerialDevice::storeLimit() const {
    return std::max(kLeastStore, static_cast<std::size_t>(kStoreTime / std::max<Nanoseconds>(1, characterTime())));
}

void SerialDevice::lose(const std::string& reason) {
    closeFd();
    problem_ = reason;
    attempted_ = true;
    lastAttempt_ = host_.now();
}

void SerialDevice::closeFd() {
    if (fd_ < 0) return;
    host_.unwatch(fd_);
    ::close(fd_);
    fd_ = -1;
}

Nanoseconds SerialDevice::characterTime() const {
    int bits = 1 + 5 + (lineControl_ & 0x03) + ((lineControl_ & kLcrParity) ? 1 : 0) +
               ((lineControl_ & kLcrTwoStopBits) ? 2 : 1);
    return static_cast<Nanoseconds>(bits) * kSecond / std::max(1, baud_);
}

// The bytes reach the UART when they came, at least one character time apart, as the wire
// delivers them, whatever bursts the host hands them over in; never before the machine time
// already reached.
void SerialDevice::scheduleDelivery() {
    if (deliveryPending_ || received_.empty() || receiver_ == nullptr) return;
    Nanoseconds at = std::max({machineTime(), lastDelivery_ + characterTime(), received_.front().came});
    deliveryPending_ = true;
    // The bytes are in hand: an awake host may hand them over ahead, each on its own due time.
    deliveryEvent_ = scheduleAhead(at, [this] { deliver(); });
}

void SerialDevice::deliver() {
    deliveryPending_ = false;
    if (received_.empty() || receiver_ == nullptr) return;
    std::uint8_t byte = received_.front().byte;
    deliveredCame_ = received_.front().came;
    received_.pop_front();
    lastDelivery_ = machineTime();
    receiver_->receiveFromLine(byte, false);
    scheduleDelivery();
}

}  // namespace pc::host
