// UTF-8 inside, UTF-16 at Windows: a Cyrillic file name reaches the file system whole through the
// PC's file calls, and a Cyrillic argument and variable reach the program whole, whatever the ANSI
// code page (this test program has no manifest of the UTF-8 code page; the programs have one).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/HostFile.h"
#include "pc/host/ProgramArguments.h"
#include "pc/host/windows/WideText.h"

namespace pc::host {
namespace {

// "Нет-ё.bin" and the same as Windows spells it.
const std::string kName = "\xD0\x9D\xD0\xB5\xD1\x82-\xD1\x91.bin";
const std::wstring kWideName = L"\x041D\x0435\x0442-\x0451.bin";

class UnicodeNames : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        const DWORD n = GetTempPathW(MAX_PATH, temp);
        ASSERT_GT(n, 0u);
        folder_ = std::wstring(temp, n) + L"zorvad-unicode-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    void TearDown() override {
        DeleteFileW((folder_ + kWideName).c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    std::string path() const { return utf8FromWide(folder_) + kName; }
    bool existsAsWindowsNamesIt() const {
        return GetFileAttributesW((folder_ + kWideName).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::wstring folder_;
};

TEST_F(UnicodeNames, AReplacedFileIsReadBackUnderItsOwnName) {
    const std::uint8_t data[] = {1, 2, 3, 4};
    ASSERT_TRUE(pc::replaceFile(path().c_str(), data, sizeof data));
    EXPECT_TRUE(existsAsWindowsNamesIt());
    // Replaced again (ReplaceFile on an existing one), then read.
    const std::uint8_t again[] = {5, 6, 7};
    ASSERT_TRUE(pc::replaceFile(path().c_str(), again, sizeof again));
    std::uint8_t back[8] = {};
    ASSERT_EQ(pc::readRegularFile(path().c_str(), back, sizeof back), 3);
    EXPECT_EQ(std::memcmp(back, again, sizeof again), 0);
}

TEST_F(UnicodeNames, AFileOpenedForWritingHasItsOwnName) {
    std::string reason;
    std::FILE* file = pc::openRegularFileForWriting(path().c_str(), &reason);
    ASSERT_NE(file, nullptr) << reason;
    EXPECT_TRUE(pc::writeToFile(file, "x", 1, &reason)) << reason;
    std::fclose(file);
    EXPECT_TRUE(existsAsWindowsNamesIt());
}

TEST_F(UnicodeNames, AMissingFolderIsSaidInRussian) {
    std::string reason;
    const std::string inMissing = utf8FromWide(folder_) + kName + "\\x.pcap";
    EXPECT_EQ(pc::openRegularFileForWriting(inMissing.c_str(), &reason), nullptr);
    EXPECT_EQ(reason, "нет такой папки");
}

// The child half of the test below: run only as the child, with the argument and the variable set.
TEST(ProgramArgumentsChild, SeesTheArgumentAndTheVariableWhole) {
    if (std::getenv("ZORVAD_UNICODE_CHILD") == nullptr) GTEST_SKIP() << "only as the child";
    char* argv[] = {nullptr};
    ProgramArguments arguments(0, argv);
    ASSERT_GE(arguments.argc(), 2);
    EXPECT_EQ(std::string(arguments.argv()[arguments.argc() - 1]), kName);
    EXPECT_EQ(arguments.argv()[arguments.argc()], nullptr);
    const char* value = environmentVariable("ZORVAD_UNICODE_VALUE");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value), kName);
    EXPECT_EQ(environmentVariable("ZORVAD_UNICODE_UNSET"), nullptr);
}

TEST(ProgramArguments, ACyrillicArgumentAndVariableReachTheProgramWhole) {
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring line = L"\"" + std::wstring(self) +
                        L"\" --gtest_filter=ProgramArgumentsChild.SeesTheArgumentAndTheVariableWhole " + kWideName;
    SetEnvironmentVariableW(L"ZORVAD_UNICODE_CHILD", L"1");
    SetEnvironmentVariableW(L"ZORVAD_UNICODE_VALUE", kWideName.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                        &child);
    SetEnvironmentVariableW(L"ZORVAD_UNICODE_CHILD", nullptr);
    SetEnvironmentVariableW(L"ZORVAD_UNICODE_VALUE", nullptr);
    ASSERT_TRUE(started);
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace pc::host
