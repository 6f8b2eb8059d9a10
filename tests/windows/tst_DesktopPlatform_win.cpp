// Windows only: what the validator's desktop platform starts, checked without starting it. The quoting of
// an argument is checked both as text and against Windows' own splitting (CommandLineToArgvW).
// Covers validator/ui/DesktopPlatform_win.cpp.
#include "tests/support/WindowsTestSupport.h"
#include "validator/ui/DesktopPlatform_win.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace fs = std::filesystem;

namespace {

// The arguments Windows reads back from a command line; the first is the program.
std::vector<std::wstring> splitByWindows(const std::wstring& commandLine)
{
    int count = 0;
    wchar_t** parts = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> arguments;
    for (int i = 0; parts != nullptr && i < count; ++i)
        arguments.emplace_back(parts[i]);
    LocalFree(parts);
    return arguments;
}

TEST(DesktopPlatformWin, anArgumentIsQuotedSoThatWindowsReadsItBackWhole)
{
    const struct
    {
        const wchar_t* argument;
        const wchar_t* quoted;
    } cases[] = {
        {L"C:\\readme.txt", L"\"C:\\readme.txt\""},
        {L"C:\\My Files\\read me, 1.txt", L"\"C:\\My Files\\read me, 1.txt\""},
        {L"", L"\"\""},
        {L"C:\\folder\\", L"\"C:\\folder\\\\\""}, // a trailing backslash would escape the closing quote
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},   // a quote inside is escaped
        {L"a\\\"b", L"\"a\\\\\\\"b\""},           // backslashes before a quote are doubled
        {L"\\\\server\\share\\a b", L"\"\\\\server\\share\\a b\""}, // elsewhere they stay as they are
        {L"tab\there & | ^ %PATH%", L"\"tab\there & | ^ %PATH%\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(windows_test::toUtf8(c.argument));
        const std::wstring quoted = qvx::WindowsDesktop::quotedArgument(c.argument);
        EXPECT_EQ(quoted, c.quoted);
        EXPECT_EQ(splitByWindows(L"program " + quoted), (std::vector<std::wstring>{L"program", c.argument}));
    }
}

TEST(DesktopPlatformWin, notepadGetsTheFileAsOneArgument)
{
    const fs::path notepad = L"C:\\Windows\\system32\\notepad.exe";
    EXPECT_EQ(qvx::WindowsDesktop::notepadCommandLine(notepad, L"C:\\Program Files\\Quorvex\\readme.txt"),
              L"\"C:\\Windows\\system32\\notepad.exe\" \"C:\\Program Files\\Quorvex\\readme.txt\"");
    // The window's own separators are turned into Windows' ones.
    EXPECT_EQ(qvx::WindowsDesktop::notepadCommandLine(notepad, L"D:/logs/scan log.txt"),
              L"\"C:\\Windows\\system32\\notepad.exe\" \"D:\\logs\\scan log.txt\"");
    EXPECT_EQ(splitByWindows(qvx::WindowsDesktop::notepadCommandLine(notepad, L"C:\\a \"b\" c\\x.txt")),
              (std::vector<std::wstring>{notepad.native(), L"C:\\a \"b\" c\\x.txt"}));
}

TEST(DesktopPlatformWin, explorerFallsBackToTheFilesOwnFolder)
{
    EXPECT_EQ(qvx::WindowsDesktop::containingFolder(L"C:\\My Files\\bad name, 1").native(), L"C:\\My Files");
    EXPECT_EQ(qvx::WindowsDesktop::containingFolder(L"D:/scans/x/y.bin").native(), L"D:\\scans\\x");
    EXPECT_EQ(qvx::WindowsDesktop::containingFolder(L"Q:\\top.txt").native(), L"Q:\\");
    EXPECT_EQ(qvx::WindowsDesktop::containingFolder(L"\\\\server\\share\\f.txt").native(),
              L"\\\\server\\share");
    // A bare name lies in the working folder.
    EXPECT_EQ(qvx::WindowsDesktop::containingFolder(L"loose.txt"), fs::current_path());
}

} // namespace
