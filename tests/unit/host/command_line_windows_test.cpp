// A child's command line: each argument comes back whole from CommandLineToArgvW.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "pc/host/windows/CommandLine.h"

namespace pc::host {
namespace {

// Checks quoting from both ends with one table: one test compares each quoted form exactly, the
// other joins all the arguments into one line and has Windows split it again. A row added to the
// table is covered by both. Quotes appear only round an argument that is empty or holds a space,
// tab, newline or quote.
struct Case {
    const wchar_t* argument;
    const wchar_t* quoted;
};

const Case kCases[] = {
    {L"scan", L"scan"},
    {L"--device", L"--device"},
    {L"COM5", L"COM5"},
    {L"", L"\"\""},
    {L"a b", L"\"a b\""},
    {L"a\tb", L"\"a\tb\""},
    {L"a\nb", L"\"a\nb\""},
    {L"a\"b", L"\"a\\\"b\""},
    {L"\"", L"\"\\\"\""},
    {L"C:\\path\\file", L"C:\\path\\file"},
    {L"C:\\path\\", L"C:\\path\\"},
    {L"C:\\my path\\", L"\"C:\\my path\\\\\""},
    {L"a\\\\b c", L"\"a\\\\b c\""},
    {L"a\\\"b", L"\"a\\\\\\\"b\""},
    {L"\\\\\" \\", L"\"\\\\\\\\\\\" \\\\\""},
    {L"Линия 1", L"\"Линия 1\""},
};

TEST(CommandLine, ArgumentsAreQuotedOnlyWhereTheyMustBe) {
    for (const Case& c : kCases) EXPECT_EQ(quotedArgument(c.argument), c.quoted) << testing::PrintToString(c.argument);
}

TEST(CommandLine, CommandLineToArgvWGivesTheArgumentsBack) {
    // CommandLineToArgvW parses the first argument by rules of its own, so a program path takes
    // that place.
    std::vector<std::wstring> arguments{L"C:\\Program Files\\zorvad\\zorvad-cli.exe"};
    for (const Case& c : kCases) arguments.emplace_back(c.argument);
    const std::wstring line = commandLine(arguments);
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(count), arguments.size()) << testing::PrintToString(line);
    for (std::size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(parsed[i], arguments[i]) << i;
    LocalFree(parsed);
}

}  // namespace
}  // namespace pc::host
