// The COM port: CreateFile without sharing, the DCB from the UART's registers, one overlapped read
// always pending (it ends when a byte has come), overlapped writes; paced input as on POSIX.
#include "pc/host/windows/SerialDevice.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "pc/host/LineFormat.h"
#include "pc/host/windows/CommState.h"
#include "pc/host/windows/ErrorText.h"
#include "pc/host/windows/HostMachine.h"
#include "pc/host/windows/WideText.h"

namespace pc::host {
namespace {

// Received bytes may wait to be read together for this many character times: half a 16550's
// FIFO, so a program that polls the UART instead of taking its interrupts loses none.
constexpr Nanoseconds kHeldCharacters = 8;
constexpr std::size_t kReadChunk = 512;
// A read waits for its first byte as long as it takes, and ends when the line has been quiet for
// a millisecond after it. (Wine never ends the read that returns "as soon as a byte is there".)
constexpr COMMTIMEOUTS kTimeouts = {1, 0, 0, 0, 0};

bool isComName(const std::string& name) {
    if (name.size() < 4 || name.size() > 6) return false;
    if (std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(name[2])) != 'M')
        return false;
    return std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }) && name[3] != '0';
}

}  // namespace

std::string comPortPath(const std::string& name) { return isComName(name) ? "\\\\.\\" + name : name; }

struct SerialDevice::Port {
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED reading{};
    OVERLAPPED writing{};
    std::uint8_t readBuffer[kReadChunk]{};
    std::vector<std::uint8_t> writeBuffer;
    bool readPending = false;
    bool writePending = false;

    Port() {
        reading.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        writing.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~Port() {
        if (handle != INVALID_HANDLE_VALUE) {
            // What is still under way is given up before its buffers go.
            CancelIo(handle);
            DWORD n = 0;
            if (readPending) GetOverlappedResult(handle, &reading, &n, TRUE);
            if (writePending) GetOverlappedResult(handle, &writing, &n, TRUE);
            CloseHandle(handle);
        }
        CloseHandle(reading.hEvent);
        CloseHandle(writing.hEvent);
    }
};

SerialDevice::SerialDevice(HostMachine& host, std::string name, Nanoseconds reopenInterval)
    : host_(host), name_(std::move(name)), reopen_(reopenInterval) {
    received_.setCharacterTime(characterTimeOf(baud_, lineControl_));
    std::weak_ptr<int> alive = alive_;
    host_.onFinish([this, alive] {
        if (!alive.expired()) release();
    });
}

SerialDevice::~SerialDevice() {
    detach();
    release();
}

bool SerialDevice::isOpen() const { return port_ != nullptr; }

void SerialDevice::attach(LineReceiver* receiver) { received_.attach(receiver); }

void SerialDevice::detach() { received_.detach(); }

bool SerialDevice::present() {
    if (!port_) reopenWhenDue();
    return port_ != nullptr || (everOpened_ && !released_);
}

void SerialDevice::transmit(std::uint8_t byte) {
    if (!port_) reopenWhenDue();
    if (!port_) return;  // a silent line: the byte goes nowhere
    // A port that takes nothing for a second's worth of bytes drops what is more, as a wire
    // nobody listens on would.
    if (unsent_.size() >= static_cast<std::size_t>(std::max(1, baud_ / 10))) return;
    unsent_.push_back(byte);
    if (!port_->writePending) startWrite();
}

void SerialDevice::configure(int baud, std::uint8_t lineControl) {
    if (baud > 0) baud_ = baud;
    lineControl_ = lineControl;
    received_.setCharacterTime(characterTimeOf(baud_, lineControl_));
    if (port_) applyModes();
}

void SerialDevice::setModemControl(bool dtr, bool rts) {
    dtr_ = dtr;
    rts_ = rts;
    if (port_) applyModes();
}

void SerialDevice::release() {
    closePort();
    released_ = true;
}

void SerialDevice::reopenWhenDue() {
    if (released_) return;
    if (!reopen_.due(host_.now())) return;
    open();
}

bool SerialDevice::open() {
    std::string path = comPortPath(name_);
    // No sharing: the port is this program's alone while it runs.
    HANDLE handle = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        problem_ = portErrorText(GetLastError());
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetFileType(handle) != FILE_TYPE_CHAR || !GetCommState(handle, &dcb)) {
        CloseHandle(handle);
        problem_ = "не последовательный порт";
        return false;
    }
    port_ = std::make_unique<Port>();
    port_->handle = handle;
    COMMTIMEOUTS wait = kTimeouts;
    if (!applyModes() || !SetCommTimeouts(handle, &wait)) {
        problem_ = errorText(GetLastError());
        port_.reset();
        return false;
    }
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    host_.watch(port_->reading.hEvent, [this] { readDone(); });
    host_.watch(port_->writing.hEvent, [this] { writeDone(); });
    problem_.clear();
    everOpened_ = true;
    startRead();
    return port_ != nullptr;
}

bool SerialDevice::applyModes() {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port_->handle, &dcb)) return false;
    setCommFormat(dcb, baud_, lineControl_);
    // DTR and RTS as the UART's MCR sets them.
    dcb.fDtrControl = dtr_ ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fRtsControl = rts_ ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    return SetCommState(port_->handle, &dcb) != 0;
}

void SerialDevice::startRead() {
    // A read that ends at once is taken at once, and the next one started, until one waits.
    while (port_ && !port_->readPending) {
        ResetEvent(port_->reading.hEvent);
        DWORD n = 0;
        if (ReadFile(port_->handle, port_->readBuffer, kReadChunk, &n, &port_->reading)) {
            if (n == 0) return;  // the time-out said it would wait; it did not
            port_->readPending = true;
            SetEvent(port_->reading.hEvent);
            return;
        }
        DWORD error = GetLastError();
        if (error == ERROR_IO_PENDING) {
            port_->readPending = true;
            return;
        }
        lose(errorText(error));
    }
}

bool SerialDevice::transferEnded(Transfer transfer, std::size_t& bytes) {
    if (!port_) return false;
    const bool reading = transfer == Transfer::Read;
    bool& pending = reading ? port_->readPending : port_->writePending;
    if (!pending) return false;
    DWORD n = 0;
    if (!GetOverlappedResult(port_->handle, reading ? &port_->reading : &port_->writing, &n, FALSE)) {
        DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE) return false;
        pending = false;
        lose("порт пропал (" + errorText(error) + ")");
        return false;
    }
    pending = false;
    bytes = n;
    return true;
}

void SerialDevice::readDone() {
    std::size_t n = 0;
    if (!transferEnded(Transfer::Read, n)) return;
    Nanoseconds readAt = host_.now();
    const std::size_t take = std::min<std::size_t>(n, received_.room());
    received_.store(port_->readBuffer, take, n - take, readAt);
    if (n == 0) {
        // A read that ends with nothing is a port that stopped waiting: it is gone.
        lose("порт пропал");
        return;
    }
    // More of a reply is on its way: read it together, a few characters later.
    HANDLE event = port_->reading.hEvent;
    startRead();
    // A listener that takes the reads stamps them by their read: read each as it comes.
    if (port_ && !received_.passesReads()) host_.hold(event, readAt + kHeldCharacters * characterTime());
}

void SerialDevice::startWrite() {
    if (!port_ || port_->writePending || unsent_.empty()) return;
    port_->writeBuffer.swap(unsent_);
    unsent_.clear();
    ResetEvent(port_->writing.hEvent);
    DWORD n = 0;
    if (WriteFile(port_->handle, port_->writeBuffer.data(), static_cast<DWORD>(port_->writeBuffer.size()), &n,
                  &port_->writing)) {
        port_->writePending = true;
        SetEvent(port_->writing.hEvent);
        return;
    }
    DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
        port_->writePending = true;
        return;
    }
    lose("порт пропал (" + errorText(error) + ")");
}

void SerialDevice::writeDone() {
    std::size_t n = 0;
    if (!transferEnded(Transfer::Write, n)) return;
    ResetEvent(port_->writing.hEvent);
    startWrite();
}

void SerialDevice::discardReceived() {
    received_.discard();
    // What the driver still holds for us came before now too.
    if (port_) PurgeComm(port_->handle, PURGE_RXCLEAR);
}

void SerialDevice::lose(const std::string& reason) {
    closePort();
    problem_ = reason;
    reopen_.tried(host_.now());
}

void SerialDevice::closePort() {
    if (!port_) return;
    host_.unwatch(port_->reading.hEvent);
    host_.unwatch(port_->writing.hEvent);
    port_.reset();
    unsent_.clear();
}

}  // namespace pc::host
