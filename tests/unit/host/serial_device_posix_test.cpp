// The serial device on a real pty: lazy open, modes from the UART, bytes both ways, going away.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "NullTerminalHost.h"
#include "Pty.h"
#include "pc/Schedule.h"
#include "pc/host/posix/HostMachine.h"
#include "pc/host/posix/LineModes.h"
#include "pc/host/posix/SerialDevice.h"
#include "pc/internal/Devices.h"

namespace pc::host {
namespace {

using testing::Pty;

struct Received {
    std::uint8_t byte;
    Nanoseconds at;
};

class RecordingReceiver : public LineReceiver {
public:
    std::vector<Received> bytes;
    int overruns = 0;
    void receiveFromLine(std::uint8_t byte, bool) override { bytes.push_back({byte, machineTime()}); }
    void overrunOnLine() override { ++overruns; }
};

class SerialDeviceTest : public testing::NullTerminalHostTest {
protected:
    RecordingReceiver receiver;

    // Runs the host's real-time loop until `done`; the limit is never reached on a working machine.
    bool runUntil(const std::function<bool()>& done, Nanoseconds limit = 30 * kSecond) {
        Nanoseconds end = host.now() + limit;
        while (!done()) {
            if (host.now() >= end) return false;
            host.wait(std::min(end, nextEventTime()));
            detail::runDueEvents();
        }
        return true;
    }
    // Hands what `device` hears to `to` and opens it at 9600 8N1; true when it is there.
    static bool listenAt9600(SerialDevice& device, LineReceiver& to) {
        device.attach(&to);
        device.configure(9600, 0x03);
        return device.present();
    }
    static termios modesOf(const Pty& pty) {
        termios modes{};
        tcgetattr(pty.master(), &modes);  // a pty's master answers with its slave's modes
        return modes;
    }
};

TEST_F(SerialDeviceTest, OpensOnFirstAskWithRawModesAtTheUartsSpeed) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    SerialDevice device(host, pty.path());
    device.configure(19200, 0x03);
    EXPECT_FALSE(device.isOpen()) << "opened before the UART asked";
    ASSERT_TRUE(device.present());
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(device.problem(), "");
    EXPECT_EQ(device.deviceName(), pty.path());

    termios modes = modesOf(pty);
    EXPECT_EQ(cfgetospeed(&modes), B19200);
    EXPECT_EQ(modes.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(modes.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    EXPECT_TRUE(modes.c_cflag & CLOCAL);
    EXPECT_FALSE(modes.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(modes.c_iflag & (IXON | IXOFF | ICRNL));
    EXPECT_FALSE(modes.c_oflag & OPOST);

    device.configure(2400, 0x03);
    EXPECT_EQ(cfgetospeed(&(modes = modesOf(pty))), B2400);
    device.configure(115200 / 7, 0x83);  // no standard rate: the nearest; DLAB is no format bit
    EXPECT_EQ(cfgetospeed(&(modes = modesOf(pty))), B19200);
    device.setModemControl(true, true);  // a pty has no modem lines: no harm done
    EXPECT_TRUE(device.isOpen());
}

TEST(SerialLineModes, FormatFromTheLineControlRegister) {
    struct Case {
        int baud;
        std::uint8_t lineControl;
        speed_t speed;
        tcflag_t format;  // size, parity and stop bits
    };
    const Case cases[] = {
        {9600, 0x03, B9600, CS8},
        {2400, 0x1B, B2400, CS8 | PARENB},                    // even parity
        {4800, 0x0A, B4800, CS7 | PARENB | PARODD},           // 7 bits, odd parity
        {19200, 0x07, B19200, CS8 | CSTOPB},                  // two stop bits
        {1200, 0x2B, B1200, CS8 | PARENB | PARODD | CMSPAR},  // mark parity
        {1200, 0x3B, B1200, CS8 | PARENB | CMSPAR},           // space parity
        {115200, 0x00, B115200, CS5},
        {115200 / 7, 0x03, B19200, CS8},  // no standard rate: the nearest
    };
    for (const Case& c : cases) {
        termios modes{};
        modes.c_cflag = CRTSCTS;
        modes.c_iflag = IXON | IXOFF;
        setLineModes(modes, c.baud, c.lineControl);
        EXPECT_EQ(cfgetospeed(&modes), c.speed) << c.baud;
        EXPECT_EQ(modes.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.format) << int(c.lineControl);
        EXPECT_EQ(modes.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(modes.c_iflag & (IXON | IXOFF), 0u);
    }
}

TEST_F(SerialDeviceTest, AByteEachWayPacedAtTheCharacterTime) {
    Pty pty{true};  // the slave held here too: receive() gets all that was written, exactly
    ASSERT_TRUE(pty.ok());
    SerialDevice device(host, pty.path());
    ASSERT_TRUE(listenAt9600(device, receiver));

    device.startTransmit(0x41);
    host.wait(host.now());  // what the UART started goes out before the host waits
    EXPECT_EQ(pty.receive(), "A");

    pty.send("\x01\x30\x31\x03");
    ASSERT_TRUE(runUntil([&] { return receiver.bytes.size() >= 4; }));
    ASSERT_EQ(receiver.bytes.size(), 4u);
    const std::uint8_t want[] = {0x01, 0x30, 0x31, 0x03};
    constexpr Nanoseconds kCharacter = 10 * kSecond / 9600;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(receiver.bytes[i].byte, want[i]);
        if (i > 0) {
            EXPECT_GE(receiver.bytes[i].at - receiver.bytes[i - 1].at, kCharacter) << "byte " << i;
        }
    }
}

TEST_F(SerialDeviceTest, HeldInputReachesTheUartBeforeTheNextEvent) {
    Pty pty{true};  // the slave held here too, to see when the bytes are there
    ASSERT_TRUE(pty.ok());
    SerialDevice device(host, pty.path());
    ASSERT_TRUE(listenAt9600(device, receiver));

    pty.send("\x01");
    ASSERT_TRUE(runUntil([&] { return receiver.bytes.size() >= 1; }));
    // The device is now held for a few characters; an event due within the hold still sees
    // the bytes that came before it, stamped before it. They came once they are there, however
    // long a busy machine takes to carry them.
    pty.send("\x30\x31\x03");
    pollfd arrived{pty.slave(), POLLIN, 0};
    ASSERT_EQ(::poll(&arrived, 1, Pty::kPatienceMs), 1) << "the bytes never reached the device";
    Nanoseconds eventAt = host.now() + 6 * kMillisecond;
    std::size_t seenByEvent = 0;
    bool eventRan = false;
    schedule(eventAt, [&] {
        seenByEvent = receiver.bytes.size();
        eventRan = true;
    });
    ASSERT_TRUE(runUntil([&] { return eventRan; }));
    EXPECT_EQ(seenByEvent, 4u);
    ASSERT_EQ(receiver.bytes.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_LT(receiver.bytes[i].at, eventAt) << "byte " << i;
        EXPECT_GE(receiver.bytes[i].at - receiver.bytes[i - 1].at, 10 * kSecond / 9600) << "byte " << i;
    }
}

// A pty hands over bytes as fast as they are written, far faster than the line's speed: what the
// line could not have carried is lost as an overrun, counted, and never delays what comes next.
TEST_F(SerialDeviceTest, AFloodIsHeldToASecondOfTheLineAndWhatFollowsIsHeardAtOnce) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    SerialDevice device(host, pty.path());
    ASSERT_TRUE(listenAt9600(device, receiver));
    EXPECT_EQ(device.storeLimit(), 960u);  // a second of 9600 baud, 10 bits a character
    device.configure(2400, 0x03);
    EXPECT_EQ(device.storeLimit(), 240u);
    device.configure(9600, 0x03);

    constexpr std::size_t kFlood = 64 * 1024;  // over a minute of the line's bytes
    const std::string chunk(4096, '\x55');
    std::size_t written = 0;
    std::size_t mostHeld = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            if (written < kFlood) {
                ssize_t n = ::write(pty.master(), chunk.data(), std::min(chunk.size(), kFlood - written));
                if (n > 0) written += static_cast<std::size_t>(n);
            }
            mostHeld = std::max(mostHeld, device.heldBytes());
            return written >= kFlood && device.droppedBytes() + device.heldBytes() + receiver.bytes.size() >= kFlood;
        },
        30 * kSecond));
    EXPECT_LE(mostHeld, device.storeLimit());
    EXPECT_EQ(device.droppedBytes() + device.heldBytes() + receiver.bytes.size(), kFlood);
    EXPECT_GE(device.droppedBytes(), kFlood - device.storeLimit() - receiver.bytes.size());
    EXPECT_GT(receiver.overruns, 0);

    // The flood ends and an exchange starts (the UART's receive FIFO reset): the reply is heard at once.
    device.discardReceived();
    EXPECT_EQ(device.heldBytes(), 0u);
    const std::size_t before = receiver.bytes.size();
    const std::string reply =
        "\x01"
        "01T\x02"
        "000800000000"
        "0000"
        "0151\x03\x47";
    pty.send(reply);
    // Timed from the first look that finds the reply taken in: how long a busy machine takes to
    // carry it to the device is no part of it.
    Nanoseconds taken = -1;
    ASSERT_TRUE(runUntil([&] {
        if (taken < 0 && (device.heldBytes() > 0 || receiver.bytes.size() > before)) taken = host.now();
        return receiver.bytes.size() >= before + reply.size();
    }));
    ASSERT_EQ(receiver.bytes.size(), before + reply.size());
    for (std::size_t i = 0; i < reply.size(); ++i)
        EXPECT_EQ(receiver.bytes[before + i].byte, static_cast<std::uint8_t>(reply[i])) << "byte " << i;
    // No second of flood before it: the reply's own 23 characters, and room for a busy machine.
    EXPECT_LT(receiver.bytes.back().at - taken, 23 * 10 * kSecond / 9600 + 250 * kMillisecond);
}

TEST_F(SerialDeviceTest, BytesStartedTogetherGoOutInOneWriteBeforeTheHostWaits) {
    Pty pty{true};  // the slave held here too: receive() gets all that was written, exactly
    ASSERT_TRUE(pty.ok());
    SerialDevice device(host, pty.path());
    device.configure(9600, 0x03);
    ASSERT_TRUE(device.present());
    for (std::uint8_t b : std::initializer_list<std::uint8_t>{0x01, 0x30, 0x31}) device.startTransmit(b);
    device.transmit(0x01);  // the end of a byte on the wire hands nothing over again
    host.wait(host.now());
    EXPECT_EQ(pty.receive(), "\x01\x30\x31");
}

TEST_F(SerialDeviceTest, AnAwaitedReplyIsReckonedFromItsFirstByteAtTheLinesPace) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    SerialDevice device(host, pty.path());
    ASSERT_TRUE(listenAt9600(device, receiver));
    device.expect(4);

    pty.send("\x01");
    ASSERT_TRUE(runUntil([&] { return receiver.bytes.size() >= 1; }));
    // The rest comes in one burst, however late the host reads it: its bytes are stamped where
    // the line would have brought them after the first, not where the read happened to be.
    pty.send("\x30\x31\x03");
    ASSERT_TRUE(runUntil([&] { return receiver.bytes.size() >= 4; }));
    ASSERT_EQ(receiver.bytes.size(), 4u);
    constexpr Nanoseconds kCharacter = 10 * kSecond / 9600;
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(receiver.bytes[i].at - receiver.bytes[0].at, static_cast<Nanoseconds>(i) * kCharacter)
            << "byte " << i;

    // A new reply awaited is reckoned from its own first byte.
    device.expect(2);
    pty.send("\x01");
    ASSERT_TRUE(runUntil([&] { return receiver.bytes.size() >= 5; }));
    pty.send("\x02");
    ASSERT_TRUE(runUntil([&] { return receiver.bytes.size() >= 6; }));
    EXPECT_EQ(receiver.bytes[5].at - receiver.bytes[4].at, kCharacter);
}

// A listener that takes the reads (the monitor) gets each as it was read, stamped by the read,
// unpaced; the rest of a frame it awaits is not looked for before the line can have brought it.
TEST_F(SerialDeviceTest, AListenerThatTakesReadsGetsThemAsReadAndHoldsForTheRest) {
    struct Reads : LineReceiver {
        SerialDevice* device = nullptr;
        std::vector<std::pair<std::string, Nanoseconds>> reads;
        int expectAfterFirst = 0;
        void receiveFromLine(std::uint8_t, bool) override { ADD_FAILURE() << "a byte paced into the UART"; }
        bool takesReads() const override { return true; }
        void receiveRead(const std::uint8_t* bytes, std::size_t count, std::int64_t readAt) override {
            reads.push_back({std::string(bytes, bytes + count), readAt});
            device->expect(reads.size() == 1 ? expectAfterFirst : 0);
        }
    } reads;
    Pty pty;
    ASSERT_TRUE(pty.ok());
    SerialDevice device(host, pty.path());
    reads.device = &device;
    reads.expectAfterFirst = 5;
    ASSERT_TRUE(listenAt9600(device, reads));

    const Nanoseconds sent = host.now();
    pty.send("abc");
    ASSERT_TRUE(runUntil([&] { return reads.reads.size() >= 1; }));
    EXPECT_EQ(reads.reads[0].first, "abc");
    EXPECT_GE(reads.reads[0].second, sent);
    EXPECT_LE(reads.reads[0].second, host.now());
    pty.send("de");
    pty.send("fgh");
    std::string all;
    ASSERT_TRUE(runUntil([&] {
        all.clear();
        for (const auto& r : reads.reads) all += r.first;
        return all.size() >= 8;
    }));
    EXPECT_EQ(all, "abcdefgh");
    constexpr Nanoseconds kCharacter = 10 * kSecond / 9600;
    EXPECT_GE(reads.reads[1].second, reads.reads[0].second + 5 * kCharacter);
    EXPECT_EQ(device.heldBytes(), 0u);
}

TEST_F(SerialDeviceTest, DeviceThatCannotBeOpenedIsNotThereAndSaysWhy) {
    SerialDevice missing(host, "/nonexistent/ttyUSB9");
    EXPECT_FALSE(missing.present());
    EXPECT_EQ(missing.problem(), "нет такого устройства");
    EXPECT_EQ(missing.deviceName(), "/nonexistent/ttyUSB9");
    missing.startTransmit(0x55);  // nowhere to go, nothing happens

    std::filesystem::path file = std::filesystem::temp_directory_path() / "zorvad-serial-test-file";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    SerialDevice plainFile(host, file.string());
    EXPECT_FALSE(plainFile.present());
    EXPECT_EQ(plainFile.problem(), "не последовательное устройство");
    std::filesystem::remove(file);
}

TEST_F(SerialDeviceTest, SecondUserOfTheDeviceIsRefusedUntilTheFirstLetsGo) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    SerialDevice first(host, pty.path());
    SerialDevice second(host, pty.path(), 0);
    ASSERT_TRUE(first.present());
    EXPECT_FALSE(second.present());
    EXPECT_EQ(second.problem(), "устройство занято другой программой");

    // The program's end lets the device go: another program may take it.
    host.finish(0, "");
    EXPECT_FALSE(first.isOpen());
    int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

TEST_F(SerialDeviceTest, DeviceGoingAwayLeavesTheLineSilentUntilItComesBack) {
    std::filesystem::path link = std::filesystem::temp_directory_path() /
                                 ("zorvad-serial-test-" + std::to_string(getpid()));
    auto pointAt = [&](const Pty& pty) {
        std::filesystem::remove(link);
        std::filesystem::create_symlink(pty.path(), link);
    };
    auto first = std::make_unique<Pty>();
    ASSERT_TRUE(first->ok());
    pointAt(*first);
    constexpr Nanoseconds kRetry = 20 * kMillisecond;
    SerialDevice device(host, link.string(), kRetry);
    device.attach(&receiver);
    ASSERT_TRUE(device.present());

    first.reset();  // the adapter is pulled
    ASSERT_TRUE(runUntil([&] { return !device.isOpen(); }));
    EXPECT_NE(device.problem(), "");
    EXPECT_TRUE(device.present()) << "a line that was there stays, silent";
    device.startTransmit(0x42);

    // While it is away it is tried again, at most once a retry interval.
    Pty second;
    ASSERT_TRUE(second.ok());
    pointAt(second);
    ASSERT_TRUE(runUntil([&] { return device.present() && device.isOpen(); }));
    device.startTransmit(0x43);
    host.wait(host.now());
    EXPECT_EQ(second.receive(), "C");
    second.send("D");
    ASSERT_TRUE(runUntil([&] { return !receiver.bytes.empty(); }));
    EXPECT_EQ(receiver.bytes.back().byte, 'D');
    std::filesystem::remove(link);
}

// After the line is lost a link is followed again only once it is made anew: one left as it was
// may lead, through a pty number given to someone else, into another program's terminal.
TEST_F(SerialDeviceTest, LostLinkIsFollowedAgainOnlyOnceMadeAnew) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zorvad-link-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path link = dir / "line", number = dir / "pts";  // `number` stands for /dev/pts/N
    auto first = std::make_unique<Pty>();
    ASSERT_TRUE(first->ok());
    fs::create_symlink(first->path(), number);
    fs::create_symlink(number, link);
    constexpr Nanoseconds kRetry = 20 * kMillisecond;
    SerialDevice device(host, link.string(), kRetry);
    ASSERT_TRUE(device.present() && device.isOpen());

    first.reset();  // the simulator is killed, its link stays
    ASSERT_TRUE(runUntil([&] { return !device.isOpen(); }));
    Pty stranger;  // the number now leads to another program's terminal
    ASSERT_TRUE(stranger.ok());
    fs::remove(number);
    fs::create_symlink(stranger.path(), number);
    EXPECT_FALSE(runUntil([&] { return device.present() && device.isOpen(); }, 10 * kRetry))
        << "the stranger's terminal was opened";
    device.startTransmit(0x41);
    host.wait(host.now());
    EXPECT_EQ(stranger.receive(50), "");

    // The simulator back: its link made again at once (often on the same inode).
    Pty restarted;
    ASSERT_TRUE(restarted.ok());
    fs::remove(link);
    fs::create_symlink(restarted.path(), link);
    ASSERT_TRUE(runUntil([&] { return device.present() && device.isOpen(); }));
    device.startTransmit(0x42);
    host.wait(host.now());
    EXPECT_EQ(restarted.receive(), "B");
    EXPECT_EQ(stranger.receive(50), "");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace pc::host
