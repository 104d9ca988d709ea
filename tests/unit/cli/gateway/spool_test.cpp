// The gateway's spool on a real file: what a run leaves waiting the next run sends, with its own
// identity; a record torn at any byte is cut off, damage inside is kept aside and said, the queue's
// bound holds on disk too, and a second gateway is refused the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/gateway/Spool.h"
#include "tests/support/TempDir.h"

namespace {

using zorvad::cli::BrokerMessage;
using zorvad::cli::Spool;

constexpr const char* kPath = "events.spool";

BrokerMessage event(int n) { return {"zorvad/s/l/events", "{\"seq\":" + std::to_string(n) + "}", false}; }

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string header() { return std::string(Spool::kMagic, sizeof Spool::kMagic - 1); }

// The payloads a spool has waiting, in order, handing each (and taking nothing away).
std::vector<std::string> waiting(Spool& spool) {
    std::vector<std::string> payloads;
    while (const BrokerMessage* next = spool.next()) {
        payloads.push_back(next->payload);
        spool.handed();
    }
    spool.rewind();
    return payloads;
}

std::string joined(const std::vector<std::string>& notes) {
    std::string all;
    for (const std::string& note : notes) all += note + "\n";
    return all;
}

class SpoolTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the Windows build has no gateway, so no spool";
#endif
    }
    coretest::TempDir dir;
};

TEST_F(SpoolTest, WhatARunLeavesTheNextSendsAndWhatWasAcknowledgedStaysDone) {
    {
        Spool::Opening opening = Spool::open(kPath, 100);
        ASSERT_TRUE(opening.spool) << opening.problem;
        Spool& spool = *opening.spool;
        for (int n = 1; n <= 5; ++n) spool.add(event(n));
        spool.handed();
        spool.handed();
        spool.confirm();  // 1 and 2 acknowledged
        spool.handed();   // 3 with the link, never acknowledged: the process ends
        EXPECT_EQ(spool.queued(), 3u);
    }
    Spool::Opening again = Spool::open(kPath, 100);
    ASSERT_TRUE(again.spool) << again.problem;
    EXPECT_EQ(waiting(*again.spool), (std::vector<std::string>{"{\"seq\":3}", "{\"seq\":4}", "{\"seq\":5}"}));
    EXPECT_NE(joined(again.notes).find("3 событий прошлого запуска"), std::string::npos) << joined(again.notes);
    // A new session sends the handed ones again; the next run's own events come after.
    again.spool->handed();
    again.spool->rewind();
    again.spool->add(event(6));
    EXPECT_EQ(waiting(*again.spool).size(), 4u);
    EXPECT_EQ(waiting(*again.spool).back(), "{\"seq\":6}");
    // Everything acknowledged: a third run has nothing to send.
    while (again.spool->next()) again.spool->handed();
    again.spool->confirm();
    again.spool.reset();
    Spool::Opening third = Spool::open(kPath, 100);
    ASSERT_TRUE(third.spool);
    EXPECT_EQ(third.spool->next(), nullptr);
    EXPECT_EQ(bytesOf(kPath), header());  // written again whole, with nothing in it
}

TEST_F(SpoolTest, ARecordTornAtAnyByteIsCutOffAndTheRestKept) {
    const std::string two = header() + Spool::eventRecord(1, event(1)) + Spool::eventRecord(2, event(2));
    const std::string last = Spool::eventRecord(3, event(3));
    for (std::size_t cut = 0; cut < last.size(); ++cut) {
        writeBytes(kPath, two + last.substr(0, cut));
        Spool::Opening opening = Spool::open(kPath, 100);
        ASSERT_TRUE(opening.spool) << cut << ": " << opening.problem;
        EXPECT_EQ(waiting(*opening.spool), (std::vector<std::string>{"{\"seq\":1}", "{\"seq\":2}"})) << cut;
        EXPECT_EQ(joined(opening.notes).find("повреждён"), std::string::npos) << cut << joined(opening.notes);
        EXPECT_EQ(cut > 0, joined(opening.notes).find("недописанная") != std::string::npos) << cut;
        EXPECT_FALSE(std::filesystem::exists(std::string(kPath) + ".damaged")) << cut;
        // Appended after the cut, a new event reads back whole.
        opening.spool->add(event(9));
        opening.spool.reset();
        Spool::Opening reread = Spool::open(kPath, 100);
        ASSERT_TRUE(reread.spool);
        EXPECT_EQ(waiting(*reread.spool).back(), "{\"seq\":9}") << cut;
    }
    // The last record whole in length but not in content is one a power cut caught too.
    std::string garbled = last;
    garbled[last.size() - 2] ^= 0x01;
    writeBytes(kPath, two + garbled);
    Spool::Opening caught = Spool::open(kPath, 100);
    ASSERT_TRUE(caught.spool);
    EXPECT_EQ(waiting(*caught.spool).size(), 2u);
    EXPECT_EQ(joined(caught.notes).find("повреждён"), std::string::npos) << joined(caught.notes);
    caught.spool.reset();
    // A power cut may leave the file longer, with zeros at its end.
    writeBytes(kPath, two + std::string(300, '\0'));
    Spool::Opening zeros = Spool::open(kPath, 100);
    ASSERT_TRUE(zeros.spool);
    EXPECT_EQ(waiting(*zeros.spool).size(), 2u);
}

TEST_F(SpoolTest, DamageInsideOrAnotherFileIsKeptAsideAndSaid) {
    const std::string good = header() + Spool::eventRecord(1, event(1));
    std::string flipped = good + Spool::eventRecord(2, event(2)) + Spool::eventRecord(3, event(3));
    flipped[good.size() + 12] ^= 0x20;  // inside event 2's body: its checksum fails, event 3 follows
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t kept;  // events read before the damage
    } cases[] = {
        {"a checksum", flipped, 1},
        {"another file", "#!/bin/sh\nrm -rf /\n", 0},
        {"a length", good + std::string("\xff\xff\xff\x7f", 4) + std::string(20, 'x'), 1},
        {"a record of no kind",
         good + Spool::doneRecord(1).substr(0, 8) + "X12345678" + Spool::eventRecord(2, event(2)), 1},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(std::string(kPath) + ".damaged");
        writeBytes(kPath, c.bytes);
        Spool::Opening opening = Spool::open(kPath, 100);
        ASSERT_TRUE(opening.spool) << c.what << ": " << opening.problem;
        EXPECT_EQ(waiting(*opening.spool).size(), c.kept) << c.what;
        EXPECT_NE(joined(opening.notes).find("повреждён"), std::string::npos) << c.what;
        EXPECT_NE(joined(opening.notes).find(std::string(kPath) + ".damaged"), std::string::npos) << c.what;
        EXPECT_EQ(bytesOf(std::string(kPath) + ".damaged"), c.bytes) << c.what;
    }
    // A second damaged spool never replaces the first one kept aside.
    writeBytes(kPath, "junk");
    Spool::Opening second = Spool::open(kPath, 100);
    ASSERT_TRUE(second.spool);
    EXPECT_EQ(bytesOf(std::string(kPath) + ".damaged-2"), "junk");
}

TEST_F(SpoolTest, TheQueuesBoundHoldsOnDiskAndTheFileStaysSmall) {
    {
        Spool::Opening opening = Spool::open(kPath, 3);
        ASSERT_TRUE(opening.spool);
        for (int n = 1; n <= 5; ++n) opening.spool->add(event(n));
        EXPECT_EQ(opening.spool->dropped(), 2);
        EXPECT_EQ(waiting(*opening.spool), (std::vector<std::string>{"{\"seq\":3}", "{\"seq\":4}", "{\"seq\":5}"}));
        // The oldest dropped while with the link: the next to hand stays the next.
        opening.spool->handed();
        opening.spool->handed();
        opening.spool->add(event(6));
        ASSERT_NE(opening.spool->next(), nullptr);
        EXPECT_EQ(opening.spool->next()->payload, "{\"seq\":5}");
        opening.spool->rewind();
    }
    {
        Spool::Opening opening = Spool::open(kPath, 2);  // a smaller --mqtt-queue at the next start
        ASSERT_TRUE(opening.spool);
        EXPECT_EQ(waiting(*opening.spool), (std::vector<std::string>{"{\"seq\":5}", "{\"seq\":6}"}));
        EXPECT_EQ(opening.spool->dropped(), 1);
        // A long run of events, each acknowledged: compaction keeps the file to a few records.
        for (int n = 0; n < 20000; ++n) {
            opening.spool->add(event(n));
            while (opening.spool->next()) opening.spool->handed();
            opening.spool->confirm();
        }
        EXPECT_LT(std::filesystem::file_size(kPath), 80000u);
    }
    EXPECT_EQ(Spool::open(kPath, 2).spool->next(), nullptr);
}

TEST_F(SpoolTest, TwoGatewaysNeverShareOne) {
    Spool::Opening first = Spool::open(kPath, 10);
    ASSERT_TRUE(first.spool);
    first.spool->add(event(1));
    Spool::Opening second = Spool::open(kPath, 10);
    EXPECT_FALSE(second.spool);
    EXPECT_TRUE(second.busy);
    EXPECT_NE(second.problem.find("занят"), std::string::npos) << second.problem;
    // Still held after the file was written again whole.
    for (int n = 0; n < 3000; ++n) {
        first.spool->add(event(n));
        while (first.spool->next()) first.spool->handed();
        first.spool->confirm();
    }
    EXPECT_TRUE(Spool::open(kPath, 10).busy);
    first.spool.reset();
    EXPECT_TRUE(Spool::open(kPath, 10).spool);
    // A folder is no spool.
    std::filesystem::create_directory("folder");
    Spool::Opening folder = Spool::open("folder", 10);
    EXPECT_FALSE(folder.spool);
    EXPECT_FALSE(folder.busy);
}

}  // namespace
