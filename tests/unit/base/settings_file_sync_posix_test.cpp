// The settings file's syncs, seen from inside: every fsync of this test program is noted (what it
// syncs, how large it is, and what the settings file holds at that moment) and then done. A save
// syncs the whole new file before it takes the old one's place, then the folder after the rename.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/SettingsFile.h"
#include "tests/support/TempDir.h"

namespace {

struct Sync {
    bool folder;
    long long size;         // of what was synced
    std::string fileHolds;  // the settings file's bytes at that moment ("" when there is none)
};
std::vector<Sync>* noted = nullptr;

std::string settingsFileBytes() {
    const std::vector<unsigned char> bytes = coretest::TempDir::read(zorvad::kSettingsFileName);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Interposed for the whole test program: the file calls are linked into it.
extern "C" int fsync(int fd) {
    if (noted != nullptr) {
        struct stat status {};
        ::fstat(fd, &status);
        noted->push_back({S_ISDIR(status.st_mode), static_cast<long long>(status.st_size), settingsFileBytes()});
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

TEST(SettingsFileSyncs, TheNewFileWholeBeforeTheRenameThenTheFolder) {
    for (bool oldFile : {false, true}) {
        SCOPED_TRACE(oldFile ? "over an old file" : "a first save");
        coretest::TempDir dir;
        zorvad::resetSettings();
        zorvad::resetSettingsFile();
        if (oldFile) {
            ASSERT_EQ(zorvad::writeSettings(), 0);
        }
        const std::string before = oldFile ? settingsFileBytes() : std::string();
        zorvad::settings.price = 4321;
        std::vector<Sync> syncs;
        noted = &syncs;
        const int written = zorvad::writeSettings();
        noted = nullptr;
        ASSERT_EQ(written, 0);
        const std::string after = settingsFileBytes();
        ASSERT_NE(after, before);
        ASSERT_EQ(syncs.size(), 2u);
        EXPECT_FALSE(syncs[0].folder);
        EXPECT_EQ(syncs[0].size, static_cast<long long>(after.size())) << "the new file synced whole";
        EXPECT_EQ(syncs[0].fileHolds, before) << "synced before it took the old one's place";
        EXPECT_TRUE(syncs[1].folder);
        EXPECT_EQ(syncs[1].fileHolds, after) << "the folder synced after the rename";
    }
    zorvad::resetSettings();
}

}  // namespace
