// The received bytes' store and the reopen pace shared by both platforms' serial devices, on
// virtual time.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "pc/Clock.h"
#include "pc/TestMachine.h"
#include "pc/host/ReceiveStore.h"
#include "pc/host/ReopenPace.h"

namespace pc::host {
namespace {

constexpr Nanoseconds kCharacter = kMillisecond;  // a round character time

// Notes the machine's time inside the call itself, so a test sees when a byte was delivered, not
// when it was put in the store.
struct Taken : LineReceiver {
    std::vector<std::pair<std::uint8_t, Nanoseconds>> bytes;  // each with when it reached the UART
    int overruns = 0;
    void receiveFromLine(std::uint8_t byte, bool) override { bytes.push_back({byte, machineTime()}); }
    void overrunOnLine() override { ++overruns; }
};

// `store` is declared last and so destroyed first: the receiver it points to and the machine whose
// clock it runs on both outlive it.
struct StoreTest : ::testing::Test {
    TestMachine machine;
    Taken taken;
    ReceiveStore store{ReceiveStore::Pace::OnTime};
    void SetUp() override {
        store.setCharacterTime(kCharacter);
        store.attach(&taken);
    }
};

TEST_F(StoreTest, BytesReadTogetherReachTheUartACharacterApartEndingAtTheRead) {
    machine.advance(10 * kMillisecond);
    const std::uint8_t bytes[] = {1, 2, 3};
    // The read is stamped 20 ms while the machine still stands earlier, so the bytes wait: counted
    // back from the read they fall due at 18, 19 and 20 ms.
    store.store(bytes, 3, 0, 20 * kMillisecond);
    machine.advance(20 * kMillisecond);
    ASSERT_EQ(taken.bytes.size(), 3u);
    EXPECT_EQ(taken.bytes[0], std::make_pair(std::uint8_t{1}, 18 * kMillisecond));
    EXPECT_EQ(taken.bytes[2], std::make_pair(std::uint8_t{3}, 20 * kMillisecond));
    EXPECT_EQ(store.deliveredCame(), 20 * kMillisecond);
    EXPECT_TRUE(store.empty());
}

// At 1 ms a character, a second of the line is 1000 bytes. The buffer is one byte longer than the
// room: the call stores what fits and reports the last byte as excess through its third argument.
TEST_F(StoreTest, HeldToASecondOfTheLineTheRestAnOverrunEvenOfOneByte) {
    EXPECT_EQ(store.limit(), 1000u);
    std::vector<std::uint8_t> flood(store.room() + 1, 0x55);
    store.store(flood.data(), flood.size() - 1, 1, 0);
    EXPECT_EQ(store.room(), 0u);
    EXPECT_EQ(store.dropped(), 1u);
    EXPECT_EQ(taken.overruns, 1);
    // Never less than a 16550's FIFO, however slow the line.
    store.setCharacterTime(kSecond);
    // One character a second would allow a single byte, so the floor of 16 applies.
    EXPECT_EQ(store.limit(), 16u);
}

TEST_F(StoreTest, NobodyListeningTakesNothingAndCountsNoOverrun) {
    store.detach();
    EXPECT_EQ(store.room(), 0u);
    const std::uint8_t byte = 7;
    // No byte is handed over, just an excess of one, which without a receiver is not counted as
    // dropped.
    store.store(&byte, 0, 1, 0);
    EXPECT_EQ(store.dropped(), 0u);
    store.attach(&taken);
    machine.advance(10 * kMillisecond);
    EXPECT_TRUE(taken.bytes.empty());
}

TEST_F(StoreTest, DiscardedBytesNeverReachTheUart) {
    const std::uint8_t bytes[] = {1, 2};
    // These would be due at 4 and 5 ms, both within the advance below.
    store.store(bytes, 2, 0, 5 * kMillisecond);
    store.discard();
    machine.advance(10 * kMillisecond);
    EXPECT_TRUE(taken.bytes.empty());
}

// What comes after a discard is delivered, and only that: nothing of the discarded waits, and the
// delivery starts again.
TEST_F(StoreTest, BytesAfterADiscardAreDeliveredAlone) {
    const std::uint8_t old[] = {1, 2};
    store.store(old, 2, 0, 5 * kMillisecond);  // due from 4 ms
    store.discard();
    EXPECT_TRUE(store.empty());
    const std::uint8_t fresh = 3;
    store.store(&fresh, 1, 0, 8 * kMillisecond);  // at its own time, not the discarded ones'
    machine.advance(10 * kMillisecond);
    ASSERT_EQ(taken.bytes.size(), 1u);
    EXPECT_EQ(taken.bytes[0], std::make_pair(std::uint8_t{3}, 8 * kMillisecond));
}

// Each read's bytes are stamped back from its read, but never before the machine time reached nor
// before the previous read; and reach the UART a character apart across reads.
TEST_F(StoreTest, StampsNeverGoBackBeforeTheMachineOrThePreviousRead) {
    machine.advance(10 * kMillisecond);
    const std::uint8_t first[] = {1, 2, 3, 4, 5};
    store.store(first, 5, 0, 12 * kMillisecond);  // back from 12 would be 8, 9: not before 10
    const std::uint8_t second[] = {6, 7};
    store.store(second, 2, 0, 12 * kMillisecond);  // read at the same time: after the first
    // Byte by byte: the stamp of each as it reaches the UART, and when it does.
    const Nanoseconds stamps[] = {10, 10, 10, 11, 12, 12, 12};
    for (std::size_t k = 0; k < 7; ++k) {
        for (int step = 0; step < 100 && taken.bytes.size() <= k; ++step) machine.advance(kMillisecond / 10);
        ASSERT_EQ(taken.bytes.size(), k + 1);
        EXPECT_EQ(taken.bytes[k].first, k + 1);
        EXPECT_EQ(taken.bytes[k].second, static_cast<Nanoseconds>(10 + k) * kMillisecond) << k;
        EXPECT_EQ(store.deliveredCame(), stamps[k] * kMillisecond) << k;
    }
}

// A listener that is no UART (the monitor) takes each read whole as it comes, with its read time:
// nothing waits, nothing is paced, what found no room is still counted.
struct Reads : LineReceiver {
    std::vector<std::pair<std::vector<std::uint8_t>, Nanoseconds>> reads;
    std::vector<Nanoseconds> takenAt;
    int overruns = 0;
    int single = 0;
    void receiveFromLine(std::uint8_t, bool) override { ++single; }
    void overrunOnLine() override { ++overruns; }
    bool takesReads() const override { return true; }
    void receiveRead(const std::uint8_t* bytes, std::size_t count, std::int64_t readAt) override {
        reads.push_back({{bytes, bytes + count}, readAt});
        takenAt.push_back(machineTime());
    }
};

TEST_F(StoreTest, AListenerThatTakesReadsGetsThemWholeAndUnpaced) {
    Reads reads;
    store.attach(&reads);
    EXPECT_TRUE(store.passesReads());
    machine.advance(10 * kMillisecond);
    const std::uint8_t bytes[] = {1, 2, 3};
    store.store(bytes, 3, 0, 12 * kMillisecond);
    store.store(bytes, 1, 2, 13 * kMillisecond);
    ASSERT_EQ(reads.reads.size(), 2u);
    EXPECT_EQ(reads.reads[0].first, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(reads.reads[0].second, 12 * kMillisecond);
    EXPECT_EQ(reads.reads[1].second, 13 * kMillisecond);
    EXPECT_EQ(reads.takenAt[0], 10 * kMillisecond);  // at once, not at the line's pace
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(store.dropped(), 2u);
    EXPECT_EQ(reads.overruns, 1);
    machine.advance(20 * kMillisecond);
    EXPECT_EQ(reads.single, 0);
    // A flood: no more than the wire carries at twice its speed, a tenth of a second of it ahead
    // at most; the rest lost and counted. After it the line is heard at once.
    std::vector<std::uint8_t> flood(5000, 0x55);
    reads.reads.clear();
    store.store(flood.data(), flood.size(), 0, 5 * kSecond);
    store.store(flood.data(), flood.size(), 0, 5 * kSecond + 10 * kMillisecond);
    store.store(bytes, 3, 0, 5 * kSecond + 110 * kMillisecond);
    ASSERT_EQ(reads.reads.size(), 3u);
    EXPECT_EQ(reads.reads[0].first.size(), 200u);
    EXPECT_EQ(reads.reads[1].first.size(), 20u);
    EXPECT_EQ(reads.reads[2].first.size(), 3u);
    EXPECT_EQ(store.dropped(), 2u + 4800u + 4980u);
    // A UART attached again is paced as ever.
    store.attach(&taken);
    EXPECT_FALSE(store.passesReads());
    store.store(bytes, 2, 0, 6 * kSecond);
    machine.advance(6 * kSecond);
    EXPECT_EQ(taken.bytes.size(), 2u);
}

// `due` records a try whenever it answers yes, which is why it refuses at one nanosecond short of
// a second after the yes at 0. `tried` restarts the interval from outside: a loss at 5 s puts the
// next try at 6 s.
TEST(ReopenPace, OnceAnIntervalCountingALossAsATry) {
    ReopenPace pace(kSecond);
    EXPECT_TRUE(pace.due(0));
    EXPECT_FALSE(pace.due(kSecond - 1));
    EXPECT_TRUE(pace.due(kSecond));
    pace.tried(5 * kSecond);  // lost then
    EXPECT_FALSE(pace.due(6 * kSecond - 1));
    EXPECT_TRUE(pace.due(6 * kSecond));
}

}  // namespace
}  // namespace pc::host
