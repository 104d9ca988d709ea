// A COM port as the far side of a UART: exclusive, 8N1 from the UART's registers, overlapped reads
// and writes on events, reopened when it comes back.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "pc/Clock.h"
#include "pc/Schedule.h"
#include "pc/Serial.h"

namespace pc::host {

class HostMachine;

// How often a port that cannot be opened is tried again.
inline constexpr Nanoseconds kReopenInterval = kSecond;

// The name CreateFile needs for a port: COM7 as \\.\COM7 (which COM10 and above need); a name
// given that way, or any other, as it is.
std::string comPortPath(const std::string& name);

class SerialDevice : public Line {
public:
    // Nothing is opened until the UART first asks whether the line is there.
    SerialDevice(HostMachine& host, std::string name, Nanoseconds reopenInterval = kReopenInterval);
    ~SerialDevice() override;
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    void attach(LineReceiver* receiver) override;
    void detach() override;
    // False until the port has been opened once; a port that went away later leaves the line
    // silent instead, as a pulled cable does.
    bool present() override;
    void transmit(std::uint8_t byte) override;
    void configure(int baud, std::uint8_t lineControl) override;
    void setModemControl(bool dtr, bool rts) override;
    std::string deviceName() const override { return name_; }
    std::string problem() const override { return problem_; }
    void discardReceived() override;
    std::uint64_t droppedBytes() const override { return dropped_; }
    std::int64_t arrivalOfDelivered() const override { return deliveredCame_; }

    // Lets go of the port for good (the program's end).
    void release();
    bool isOpen() const;
    // Received characters waiting to reach the UART, and the most that may wait.
    std::size_t heldBytes() const { return received_.size(); }
    std::size_t storeLimit() const;

private:
    struct Port;
    void reopenWhenDue();
    bool open();
    bool applyModes();
    void startRead();
    void readDone();
    void startWrite();
    void writeDone();
    void lose(const std::string& reason);
    void closePort();
    void scheduleDelivery();
    void deliver();
    Nanoseconds characterTime() const;

    HostMachine& host_;
    std::string name_;
    Nanoseconds reopenInterval_;
    std::unique_ptr<Port> port_;
    bool everOpened_ = false;
    bool released_ = false;
    bool attempted_ = false;
    Nanoseconds lastAttempt_ = 0;
    std::string problem_;
    LineReceiver* receiver_ = nullptr;
    int baud_ = 9600;
    std::uint8_t lineControl_ = 0x03;  // 8N1
    bool dtr_ = false;
    bool rts_ = false;
    struct Received {
        std::uint8_t byte;
        Nanoseconds came;
    };
    std::deque<Received> received_;
    std::vector<std::uint8_t> unsent_;
    bool deliveryPending_ = false;
    EventId deliveryEvent_ = 0;
    Nanoseconds lastDelivery_ = INT64_MIN / 2;
    Nanoseconds lastRead_ = INT64_MIN / 2;
    std::uint64_t dropped_ = 0;
    Nanoseconds deliveredCame_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pc::host
