// A host serial device (termios) as the far side of a UART: exclusive, raw, reopened when it comes back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/Clock.h"
#include "pc/Serial.h"
#include "pc/host/ReceiveStore.h"
#include "pc/host/ReopenPace.h"

namespace pc::host {

class HostMachine;

// How often a device that cannot be opened is tried again.
inline constexpr Nanoseconds kReopenInterval = kSecond;

// A path as lstat sees it: a symbolic link's inode and change time (a link removed and made again
// at once often gets the same inode, never the same change time).
struct LinkStamp {
    bool isLink = false;
    std::uint64_t inode = 0;
    std::int64_t changedNs = 0;
    bool operator==(const LinkStamp&) const = default;
};
LinkStamp linkStampOf(const std::string& path);

class SerialDevice : public Line {
public:
    // Nothing is opened until the UART first asks whether the line is there.
    SerialDevice(HostMachine& host, std::string path, Nanoseconds reopenInterval = kReopenInterval);
    ~SerialDevice() override;
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    void attach(LineReceiver* receiver) override;
    void detach() override;
    // False until the device has been opened once; a device that went away later leaves the
    // line silent instead, as a pulled cable does.
    bool present() override;
    // The device's own UART shifts the byte out: it is handed over as the virtual UART starts
    // it, and nothing more is done when the virtual UART is through with it.
    void startTransmit(std::uint8_t byte) override;
    void transmit(std::uint8_t) override {}
    void configure(int baud, std::uint8_t lineControl) override;
    void setModemControl(bool dtr, bool rts) override;
    void expect(int bytes) override;
    void wantLastByteAtOnce(bool on) override { lastAtOnce_ = on; }
    std::string deviceName() const override { return path_; }
    std::string problem() const override { return problem_; }
    void discardReceived() override;
    std::uint64_t droppedBytes() const override { return received_.dropped(); }
    std::int64_t arrivalOfDelivered() const override { return received_.deliveredCame(); }

    // Lets go of the device for good (the program's end).
    void release();
    bool isOpen() const { return fd_ >= 0; }
    // Received characters waiting to reach the UART, and the most that may wait.
    std::size_t heldBytes() const { return received_.size(); }
    std::size_t storeLimit() const { return received_.limit(); }

private:
    void reopenWhenDue();
    bool open();
    bool applyModes();
    void applyModemControl();
    void readable(short revents);
    void lose(const std::string& reason);
    void closeFd();
    void flush();
    void holdFor(Nanoseconds readAt);
    Nanoseconds characterTime() const { return received_.characterTime(); }

    HostMachine& host_;
    std::string path_;
    ReopenPace reopen_;
    int fd_ = -1;
    bool everOpened_ = false;
    bool released_ = false;
    std::string problem_;
    int baud_ = 9600;
    std::uint8_t lineControl_ = 0x03;  // 8N1
    int appliedBaud_ = 0;
    int appliedLineControl_ = -1;
    bool dtr_ = false;
    bool rts_ = false;
    ReceiveStore received_{ReceiveStore::Pace::Ahead};
    int expected_ = 0;
    Nanoseconds awaitedEnd_ = INT64_MIN;  // when the last awaited byte can be in; INT64_MIN: not yet reckoned
    Nanoseconds heldTo_ = INT64_MAX;
    bool lastAtOnce_ = false;  // wantLastByteAtOnce
    std::vector<std::uint8_t> outgoing_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // The link the device was opened through: after the line is lost it is followed again only
    // once it has been made anew, for the pty number it left behind may since lead into another
    // program's terminal.
    LinkStamp openedThrough_;
};

}  // namespace pc::host
