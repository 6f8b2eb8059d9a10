// Windows only: the updater's platform layer on the Windows API, run under Wine by the cross build. The
// Desktop and temp folders, the raw command line of a real child process split by the updater's rules, and
// the Internet zone mark on a downloaded file.
// Covers updater/ui/UpdaterPlatform_win.cpp.
#include "tests/support/WindowsTestSupport.h"
#include "updater/ui/UpdaterPlatform.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>

namespace fs = std::filesystem;
namespace UpdaterPlatform = wrenlift::UpdaterPlatform;
using namespace std::string_literals;

namespace {

bool endsWithSeparator(const fs::path& folder)
{
    const std::wstring& text = folder.native();
    return !text.empty() && text.back() == L'\\';
}

TEST(UpdaterPlatformFolders, desktopAndTempEndWithTheSeparatorAndExist)
{
    for (const fs::path& folder : {UpdaterPlatform::desktopFolder(), UpdaterPlatform::tempFolder()}) {
        SCOPED_TRACE(folder.string());
        EXPECT_TRUE(endsWithSeparator(folder));
        EXPECT_TRUE(fs::is_directory(folder));
        // Joined to a file name by plain concatenation, as the window does.
        EXPECT_EQ(fs::path(folder.native() + L"name.exe").parent_path(), folder.parent_path());
    }
}

// ---- The raw command line of a child process

// Runs the probe with `commandLine` as its raw line and returns the arguments it read from it.
std::vector<std::string> argumentsSeenBy(std::wstring commandLine)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        throw std::runtime_error("no pipe");
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const fs::path probe = windows_test::besideThisProgram("command_line_probe.exe");
    const BOOL started = CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(writeEnd); // the child holds the only write end left: reading ends when it does
    std::string output;
    if (started) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            output.append(buffer, got);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    if (!started)
        throw std::runtime_error("the probe did not start");

    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = output.find('\0', start);
        arguments.push_back(output.substr(start, end - start));
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return arguments;
}

struct CommandLineCase
{
    const wchar_t* line;
    std::vector<std::string> arguments;
};

TEST(UpdaterPlatformCommandLine, theRawLineIsSplitByTheUpdatersRules)
{
    const CommandLineCase cases[] = {
        {L"probe one two", {"one", "two"}},
        {L"\"C:\\Program Files\\Quorvex\\probe.exe\" /silent", {"/silent"}},
        {L"probe \"C:\\My Downloads\\setup.exe\"  \"a b\"", {"C:\\My Downloads\\setup.exe", "a b"}},
        // No escapes, unlike the C runtime's argv: the backslash stays and the quote still closes the run.
        {L"probe \"C:\\Temp\\\" next", {"C:\\Temp\\", "next"}},
        {L"probe a\\\"b c\"", {"a\\b c"}},
        {L"probe \"\"first second", {"first", "second"}},
        {L"probe\tx\ty", {"x", "y"}},
        {L"probe \"an unclosed run", {"an unclosed run"}},
        {L"probe Gr\u00fc\u00dfe \u65e5\u672c",
         {"Gr\xc3\xbc\xc3\x9f"
          "e",
          "\xe6\x97\xa5\xe6\x9c\xac"}},
        {L"probe \"", {}},
        {L"probe", {}},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(windows_test::toUtf8(c.line));
        EXPECT_EQ(argumentsSeenBy(c.line), c.arguments);
    }
}

// ---- The Internet zone mark

class ZoneMark : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = UpdaterPlatform::tempFolder() / ("zone-mark-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(m_folder);
        ASSERT_TRUE(fs::create_directory(m_folder));
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path write(const char* name, const std::string& data)
    {
        const fs::path file = m_folder / name;
        std::ofstream(file, std::ios::binary) << data;
        return file;
    }

    std::vector<fs::path> folderEntries() const
    {
        std::vector<fs::path> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename());
        return names;
    }

    // Whether the folder's volume keeps named streams beside a file's data (NTFS does; others may not).
    bool volumeHasNamedStreams() const
    {
        const std::wstring root = m_folder.root_path().native();
        DWORD flags = 0;
        return GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
               (flags & FILE_NAMED_STREAMS) != 0;
    }

    fs::path m_folder;
};

std::string contentsOf(const std::wstring& file)
{
    std::ifstream in(fs::path(file), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(UpdaterPlatformZoneMark, theMarkNamesTheInternetZoneAndTheAddressOnOneLine)
{
    EXPECT_EQ(UpdaterPlatform::zoneIdentifierText("https://example.com/setup.exe"),
              "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.com/setup.exe\r\n");
    EXPECT_EQ(UpdaterPlatform::zoneIdentifierText("https://example.com/a\r\nZoneId=0\r\n"),
              "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.com/aZoneId=0\r\n");
    EXPECT_EQ(UpdaterPlatform::zoneIdentifierText(""), "[ZoneTransfer]\r\nZoneId=3\r\n");
}

TEST_F(ZoneMark, isWrittenBesideTheFileDataOrReportedAsNotWritten)
{
    const std::string data = "MZ\x90\0installer"s;
    const fs::path file = write("setup.exe", data);
    const bool marked = UpdaterPlatform::markDownloadedFromInternet(file, "https://example.com/setup.exe");

    // The file's own data is never touched, and no other file appears beside it.
    EXPECT_EQ(contentsOf(file.native()), data);
    EXPECT_EQ(folderEntries(), std::vector<fs::path>{L"setup.exe"});
    if (volumeHasNamedStreams()) {
        ASSERT_TRUE(marked);
        EXPECT_EQ(contentsOf(file.native() + L":Zone.Identifier"),
                  UpdaterPlatform::zoneIdentifierText("https://example.com/setup.exe"));
    } else {
        EXPECT_FALSE(marked) << "the volume keeps no named streams, yet the mark was reported written";
    }
}

TEST_F(ZoneMark, aMissingFileIsNotCreatedByTheMark)
{
    EXPECT_FALSE(UpdaterPlatform::markDownloadedFromInternet(m_folder / "gone.exe", "https://example.com/"));
    EXPECT_TRUE(folderEntries().empty());
}

} // namespace
