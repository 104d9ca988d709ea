// The program's own reasons for Win32 error codes, whatever the language of Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include "pc/host/windows/ErrorText.h"

namespace {

// One error code with the exact text expected for it from each function: file from errorText, port
// from portErrorText.
struct Case {
    DWORD error;
    const char* file;
    const char* port;
};

// The first four codes must read differently for a port, where not found and path not found share
// one text; the last four must read the same in both columns.
constexpr Case kCases[] = {
    {ERROR_FILE_NOT_FOUND, "нет такого файла", "нет такого порта"},
    {ERROR_PATH_NOT_FOUND, "нет такой папки", "нет такого порта"},
    {ERROR_ACCESS_DENIED, "доступ запрещён", "порт занят другой программой или доступ запрещён"},
    {ERROR_SHARING_VIOLATION, "файл занят другой программой", "порт занят другой программой или доступ запрещён"},
    {ERROR_DISK_FULL, "на диске нет места", "на диске нет места"},
    {ERROR_FILE_TOO_LARGE, "файл слишком велик", "файл слишком велик"},
    {ERROR_FILENAME_EXCED_RANGE, "слишком длинное имя или путь", "слишком длинное имя или путь"},
    {ERROR_GEN_FAILURE, "устройство не работает", "устройство не работает"},
};

TEST(ErrorText, EachCodeHasItsOwnRussianTextForFilesAndPorts) {
    for (const Case& c : kCases) {
        // The code is printed on failure because every row is checked by these same two lines.
        EXPECT_EQ(pc::host::errorText(c.error), c.file) << c.error;
        EXPECT_EQ(pc::host::portErrorText(c.error), c.port) << c.error;
    }
}

TEST(ErrorText, ACodeWithoutATextGivesTheCode) {
    // The code is given in decimal: 0xC0DE is 49374.
    EXPECT_EQ(pc::host::errorText(0xC0DE), "ошибка Windows 49374");
    // The largest DWORD must come out unsigned; formatted as a signed 32-bit number it would read
    // -1.
    EXPECT_EQ(pc::host::portErrorText(4294967295u), "ошибка Windows 4294967295");
}

}  // namespace
