// A COM port as the far side of a UART: exclusive, 8N1 from the UART's registers, overlapped reads
// and writes on events, reopened when it comes back.
#pragma once

#include <cstddef>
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
    std::uint64_t droppedBytes() const override { return received_.dropped(); }
    std::int64_t arrivalOfDelivered() const override { return received_.deliveredCame(); }

    // Lets go of the port for good (the program's end).
    void release();
    bool isOpen() const;
    // Received characters waiting to reach the UART, and the most that may wait.
    std::size_t heldBytes() const { return received_.size(); }
    std::size_t storeLimit() const { return received_.limit(); }

private:
    struct Port;
    enum class Transfer { Read, Write };
    void reopenWhenDue();
    bool open();
    bool applyModes();
    void startRead();
    void readDone();
    void startWrite();
    void writeDone();
    // Takes the result of the port's pending read or write: true once it has ended, with its bytes
    // in `bytes`; false when none is pending, while it is under way, and when it failed, which
    // loses the port.
    bool transferEnded(Transfer transfer, std::size_t& bytes);
    void lose(const std::string& reason);
    void closePort();
    Nanoseconds characterTime() const { return received_.characterTime(); }

    HostMachine& host_;
    std::string name_;
    ReopenPace reopen_;
    std::unique_ptr<Port> port_;
    bool everOpened_ = false;
    bool released_ = false;
    std::string problem_;
    int baud_ = 9600;
    std::uint8_t lineControl_ = 0x03;  // 8N1
    bool dtr_ = false;
    bool rts_ = false;
    ReceiveStore received_{ReceiveStore::Pace::OnTime};
    std::vector<std::uint8_t> unsent_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pc::host
