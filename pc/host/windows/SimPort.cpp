// The simulator's COM port: exclusive, 8N1 at the line's speed, no flow control; one overlapped
// read waited on together with the console's control event.
#include "pc/host/SimPort.h"

#include <windows.h>

#include <algorithm>

#include "pc/host/LineFormat.h"
#include "pc/host/windows/CommState.h"
#include "pc/host/windows/ControlEvents.h"
#include "pc/host/windows/ErrorText.h"
#include "pc/host/windows/SerialDevice.h"
#include "pc/host/windows/WideText.h"

namespace pc::host {
namespace {

// Deadlines are in nanoseconds, while the Windows waits take milliseconds.
constexpr std::int64_t kNsPerMs = 1'000'000;
// A write the other side does not take within this long is dropped, as on a wire.
constexpr DWORD kWriteStallMs = 1000;
// A read waits for its first byte without limit, then ends after a 1 ms gap. Writes get no
// time-out from the driver, so send() has to limit them itself.
constexpr COMMTIMEOUTS kTimeouts = {1, 0, 0, 0, 0};
constexpr DWORD kReadChunk = 512;

}  // namespace

// Whole seconds and the remainder are converted apart, because ticks times 1'000'000'000 would
// overflow 64 bits: at 10 MHz after about 15 minutes of counting. At that rate 25'000'003 ticks
// give 2'000'000'000 + 500'000'300 ns.
std::int64_t steadyNow() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return (c.QuadPart / frequency) * 1'000'000'000 + (c.QuadPart % frequency) * 1'000'000'000 / frequency;
}

void catchStopSignals() { control::install(); }

bool stopRequested() { return control::stopAsked(); }

// The system writes into `reading` and `buffer` while a read is under way, so they must stay in
// place until its result is taken; readPending marks that time.
struct SimPort::Handles {
    HANDLE port = INVALID_HANDLE_VALUE;
    OVERLAPPED reading{};
    OVERLAPPED writing{};
    std::uint8_t buffer[kReadChunk]{};
    bool readPending = false;

    // Writes `bytes`, waiting up to `stallMs` for the other side to take them.
    bool send(const std::vector<std::uint8_t>& bytes, DWORD stallMs);
};

SimPort::SimPort() : handles_(std::make_unique<Handles>()) {
    handles_->reading.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    handles_->writing.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// The cancelled read is waited for before the buffer and event go, since it may still touch them.
// Writes need no such care: send() never returns with one under way.
SimPort::~SimPort() {
    if (handles_->port != INVALID_HANDLE_VALUE) {
        CancelIo(handles_->port);
        DWORD n = 0;
        if (handles_->readPending) GetOverlappedResult(handles_->port, &handles_->reading, &n, TRUE);
        CloseHandle(handles_->port);
    }
    CloseHandle(handles_->reading.hEvent);
    CloseHandle(handles_->writing.hEvent);
}

std::unique_ptr<SimPort> SimPort::createPty(const std::string&, int, std::string& error, const LinkRefusal&) {
    error = "в Windows нет pty: имитатору нужен COM-порт, --device COM8";
    return nullptr;
}

std::unique_ptr<SimPort> SimPort::openDevice(const std::string& device, int baud, std::string& error) {
    std::unique_ptr<SimPort> port(new SimPort());
    port->path_ = device;
    HANDLE h = CreateFileW(wideFromUtf8(comPortPath(device)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = device + ": " + portErrorText(GetLastError());
        return nullptr;
    }
    // From here the destructor closes the handle, so the failure returns below need no cleanup.
    port->handles_->port = h;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetFileType(h) != FILE_TYPE_CHAR || !GetCommState(h, &dcb)) {
        error = device + ": не последовательный порт";
        return nullptr;
    }
    setCommFormat(dcb, baud, kLine8N1);
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    COMMTIMEOUTS wait = kTimeouts;
    if (!SetCommState(h, &dcb) || !SetCommTimeouts(h, &wait)) {
        error = device + ": " + errorText(GetLastError());
        return nullptr;
    }
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return port;
}

// Appends to `input` what one read brought. A read still pending on Timeout or Stop is left
// running, and the next call takes it up instead of starting another.
SimPort::Wait SimPort::wait(std::int64_t deadline, std::vector<std::uint8_t>& input) {
    Handles& h = *handles_;
    HANDLE stop = static_cast<HANDLE>(control::install());
    for (;;) {
        if (stopRequested()) return Wait::Stop;
        if (!h.readPending) {
            ResetEvent(h.reading.hEvent);
            DWORD n = 0;
            if (ReadFile(h.port, h.buffer, kReadChunk, &n, &h.reading)) {
                input.insert(input.end(), h.buffer, h.buffer + n);
                if (n > 0) return Wait::Input;
                continue;
            }
            DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING) {
                problem_ = path_ + ": " + errorText(error);
                return Wait::Failed;
            }
            h.readPending = true;
        }
        const std::int64_t now = steadyNow();
        // Rounded down: 2'700'000 ns left waits 2 ms, then the loop comes round with 0 until the
        // deadline has really passed.
        DWORD timeout = static_cast<DWORD>(std::max<std::int64_t>(0, deadline - now) / kNsPerMs);
        // The read comes first because the lowest signalled index is reported: bytes that arrive
        // together with a stop are still delivered.
        HANDLE both[2] = {h.reading.hEvent, stop};
        DWORD result = WaitForMultipleObjects(2, both, FALSE, timeout);
        if (result == WAIT_OBJECT_0) {
            DWORD n = 0;
            h.readPending = false;
            if (!GetOverlappedResult(h.port, &h.reading, &n, FALSE)) {
                problem_ = path_ + ": " + errorText(GetLastError());
                return Wait::Failed;
            }
            input.insert(input.end(), h.buffer, h.buffer + n);
            if (n > 0) return Wait::Input;
            continue;
        }
        if (result == WAIT_OBJECT_0 + 1) continue;  // the stop is seen at the top
        if (steadyNow() >= deadline) return Wait::Timeout;
    }
}

bool SimPort::write(const std::vector<std::uint8_t>& bytes) { return handles_->send(bytes, kWriteStallMs); }

// With no time to wait, the bytes count as taken only if the write has completed by the time it is
// checked.
bool SimPort::offer(const std::vector<std::uint8_t>& bytes) { return handles_->send(bytes, 0); }

// True only when every byte was taken; false does not mean that none went out.
bool SimPort::Handles::send(const std::vector<std::uint8_t>& bytes, DWORD stallMs) {
    Handles& h = *this;
    if (bytes.empty()) return true;
    ResetEvent(h.writing.hEvent);
    DWORD n = 0;
    if (WriteFile(h.port, bytes.data(), static_cast<DWORD>(bytes.size()), &n, &h.writing)) return n == bytes.size();
    if (GetLastError() != ERROR_IO_PENDING) return false;
    if (WaitForSingleObject(h.writing.hEvent, stallMs) != WAIT_OBJECT_0) {
        CancelIoEx(h.port, &h.writing);
        // Waits for the cancelled write to end, as it uses the caller's `bytes` until then.
        GetOverlappedResult(h.port, &h.writing, &n, TRUE);
        return false;
    }
    return GetOverlappedResult(h.port, &h.writing, &n, FALSE) && n == bytes.size();
}

}  // namespace pc::host
