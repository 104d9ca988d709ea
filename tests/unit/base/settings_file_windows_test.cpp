// The settings file on Windows: replaced whole, and a read-only, locked or odd one left as it is.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/SettingsFile.h"
#include "tests/support/SettingsBytes.h"
#include "tests/support/TempDir.h"
#include "tests/unit/base/SettingsFileTest.h"

namespace {

using namespace zorvad;
using coretest::TempDir;
using testsupport::Bytes;

// Port 1, speed code 3, price 1234 (04D2h) and monochrome 1: unlike the defaults, so a successful
// read can be told from no read.
const Bytes kOtherFile = testsupport::settingsFile({1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0xD2, 0x04, 0, 0, 1, 0});

class SettingsFileWindowsTest : public basetest::SettingsFileTest {
protected:
    // The order of a directory listing is unspecified, which does no harm while the tests expect a
    // single name.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            found.push_back(entry.path().filename().string());
        return found;
    }
};

TEST_F(SettingsFileWindowsTest, WriteReplacesAnOlderFileWholeAndReadsBack) {
    TempDir::write(kSettingsFileName, {'o', 'l', 'd'});
    settings.speedCode = 2;
    ASSERT_EQ(writeSettings(), 0);
    EXPECT_EQ(TempDir::read(kSettingsFileName).size(), kSettingsFileSize);
    EXPECT_EQ(names(), std::vector<std::string>{kSettingsFileName}) << "no temporary file left behind";
    // Brings the speed code back to its default of 0, so the 2 checked below must come from the
    // file.
    resetSettings();
    EXPECT_EQ(readSettings(), 0);
    EXPECT_EQ(settings.speedCode, 2);
}

// What stands at the file's name, how reading and writing go, and what is there afterwards.
struct Place {
    const char* name;
    std::function<HANDLE()> make;  // may return a handle it holds open during the test
    // The expected results of readSettings() and writeSettings(), 0 for success.
    int read, write;
    // False for the folder, which has no bytes to compare.
    bool keepsBytes;
};

TEST_F(SettingsFileWindowsTest, AReadOnlyLockedOrOddFileIsNeitherLostNorHangs) {
    const Place places[] = {
        {"read-only",
         [] {
             TempDir::write(kSettingsFileName, kOtherFile);
             // Comes after the write, which the attribute would otherwise refuse.
             SetFileAttributesA(kSettingsFileName, FILE_ATTRIBUTE_READONLY);
             return INVALID_HANDLE_VALUE;
         },
         0, 1, true},
        {"locked by another program",
         [] {
             TempDir::write(kSettingsFileName, kOtherFile);
             // Share mode 0 refuses any further opening of the file for as long as this handle is
             // open.
             return CreateFileA(kSettingsFileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
         },
         1, 1, true},
        {"a folder",
         [] {
             std::filesystem::create_directory(kSettingsFileName);
             return INVALID_HANDLE_VALUE;
         },
         1, 1, false},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        resetSettings();
        HANDLE held = place.make();
        EXPECT_EQ(readSettings(), place.read);
        if (place.read == 0) {
            EXPECT_EQ(settings.speedCode, 3);
        }
        // Neither the default 0 nor the 3 in the file, so a save that went through would change
        // the bytes.
        settings.speedCode = 1;
        EXPECT_EQ(writeSettings(), place.write);
        // Must come before the bytes are read back, since the lock would refuse that read as well.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        if (place.keepsBytes) {
            EXPECT_EQ(TempDir::read(kSettingsFileName), kOtherFile);
        }
        EXPECT_EQ(names(), std::vector<std::string>{kSettingsFileName}) << "no temporary file left behind";
        // Clears the read-only attribute, which can stop Windows from deleting the file; the next
        // case needs the name free.
        SetFileAttributesA(kSettingsFileName, FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove_all(kSettingsFileName);
    }
}

}  // namespace
