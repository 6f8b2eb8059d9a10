// Windows only: a drive root, hidden and system entries, files other programs hold open, a junction,
// and paths beyond MAX_PATH.
#include "tests/support/FileHolder_win.h"
#include "tests/support/ScratchFolder.h"
#include "tests/validator/core/ScanTestTree.h"
#include "validator/core/DirectoryListing.h"
#include "validator/core/ScanPath.h"
#include "validator/core/ScanWalker.h"
#include "validator/core/Win32Path.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>
#include <winioctl.h>

using namespace scan_test;
using qvx::test::FileHolder;

namespace {

// Wine (where these tests run on Linux) cannot make two things through the Windows API: a junction
// (FSCTL_SET_REPARSE_POINT fails with ERROR_NOT_SUPPORTED) and a drive letter for a folder (it keeps
// them as links in the prefix's dosdevices folder). It shows a Unix symbolic link to a folder as a
// folder reparse point, as a junction looks, and it starts Unix programs; so under Wine, and only
// there, those two are made with the host's ln.
bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string unixPath(const fs::path& path)
{
    using ToUnix = char*(CDECL*)(LPCWSTR);
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr)
        return {};
    char* text = toUnix(path.c_str());
    if (text == nullptr)
        return {};
    std::string result(text);
    HeapFree(GetProcessHeap(), 0, text);
    return result;
}

// Starts a host program and waits until its effect shows: under Wine the process handle of a Unix
// program may signal before that program is done.
void runOnHost(std::wstring commandLine, const std::function<bool()>& done)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return;
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        SwitchToThread();
}

std::wstring wide(const std::string& text)
{
    return fs::path(text).native();
}

// As the listing sees the entry (Wine reports the attribute there only).
bool isFolderReparsePoint(const fs::path& path)
{
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    constexpr DWORD wanted = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    return (data.dwFileAttributes & wanted) == wanted;
}

// A mount-point reparse buffer, as a junction carries it (the driver kit's REPARSE_DATA_BUFFER).
struct MountPointBuffer
{
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
};

bool makeJunctionByWindows(const fs::path& link, const fs::path& target)
{
    if (!CreateDirectoryW(link.c_str(), nullptr))
        return false;
    HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool made = false;
    if (handle != INVALID_HANDLE_VALUE) {
        const std::wstring substitute = L"\\??\\" + fs::absolute(target).native();
        const std::wstring print = fs::absolute(target).native();
        const std::size_t pathBytes = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
        std::vector<unsigned char> buffer(sizeof(MountPointBuffer) + pathBytes, 0);
        MountPointBuffer header{};
        header.tag = IO_REPARSE_TAG_MOUNT_POINT;
        header.dataLength = static_cast<WORD>(8 + pathBytes);
        header.substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
        header.printOffset = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
        header.printLength = static_cast<WORD>(print.size() * sizeof(wchar_t));
        std::memcpy(buffer.data(), &header, sizeof header);
        std::memcpy(buffer.data() + sizeof header, substitute.c_str(), header.substituteLength);
        std::memcpy(buffer.data() + sizeof header + header.printOffset, print.c_str(), header.printLength);
        DWORD returned = 0;
        made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                               static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != 0;
        CloseHandle(handle);
    }
    if (!made)
        RemoveDirectoryW(link.c_str());
    return made;
}

// A junction at link to the folder target for as long as it lives. Removed before the scratch folder
// goes, whose removal would otherwise follow it.
class Junction
{
public:
    Junction(const fs::path& link, const fs::path& target) : m_link(link)
    {
        if (!makeJunctionByWindows(link, target) && underWine()) {
            m_wineLink = unixPath(link.parent_path()) + "/" + link.filename().string();
            runOnHost(L"Z:\\bin\\ln -s " + wide(unixPath(target)) + L" " + wide(m_wineLink),
                      [this] { return exists(); });
        }
    }
    ~Junction()
    {
        if (!m_wineLink.empty())
            runOnHost(L"Z:\\bin\\rm -f " + wide(m_wineLink), [this] { return !exists(); });
        else
            RemoveDirectoryW(m_link.c_str()); // the junction only, not the tree it leads to
    }
    Junction(const Junction&) = delete;
    Junction& operator=(const Junction&) = delete;

    bool exists() const { return isFolderReparsePoint(m_link); }

private:
    fs::path m_link;
    std::string m_wineLink;
};

// A drive letter for a folder for as long as it lives, as "subst" gives one.
class MappedDrive
{
public:
    explicit MappedDrive(const fs::path& folder)
    {
        for (wchar_t letter = L'P'; letter <= L'Y'; ++letter) {
            const std::wstring root = std::wstring{letter, L':', L'\\'};
            if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) {
                m_drive = std::wstring{letter, L':'};
                break;
            }
        }
        if (m_drive.empty())
            return;
        if (DefineDosDeviceW(0, m_drive.c_str(), folder.c_str()) && works())
            return;
        DefineDosDeviceW(DDD_REMOVE_DEFINITION, m_drive.c_str(), nullptr);
        if (underWine()) {
            std::string devices = unixPath(L"C:\\"); // ".../dosdevices/c:/"
            devices.resize(devices.rfind("/c:"));
            m_wineLink = devices + "/" + static_cast<char>(std::tolower(m_drive[0])) + ":";
            runOnHost(L"Z:\\bin\\ln -s " + wide(unixPath(folder)) + L" " + wide(m_wineLink),
                      [this] { return works(); });
        }
    }
    ~MappedDrive()
    {
        if (!m_wineLink.empty())
            runOnHost(L"Z:\\bin\\rm -f " + wide(m_wineLink), [this] { return !works(); });
        else if (!m_drive.empty())
            DefineDosDeviceW(DDD_REMOVE_DEFINITION, m_drive.c_str(), nullptr);
    }
    MappedDrive(const MappedDrive&) = delete;
    MappedDrive& operator=(const MappedDrive&) = delete;

    bool works() const
    {
        const DWORD attributes = GetFileAttributesW(root().c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    // The root as a user types it: "Q:\".
    fs::path root() const { return fs::path(m_drive + L"\\"); }

private:
    std::wstring m_drive;
    std::string m_wineLink;
};

class ScanWalkerWindows : public ::testing::Test
{
protected:
    void SetUp() override { makeRegularTree(m_root); }

    qvx::test::ScratchFolder m_dir;
    fs::path m_root = m_dir.path() / "root";
};

TEST_F(ScanWalkerWindows, driveRootTypedWithItsSeparator)
{
    const MappedDrive drive(m_root);
    ASSERT_TRUE(drive.works());
    const fs::path root = drive.root();

    const ScanResult result = runScan(root);
    ASSERT_EQ(result.folders.size(), 4U);
    EXPECT_EQ(result.folders[0].native(), root.native());
    // No doubled separator after the root, "\" below it.
    EXPECT_EQ(result.folders[3].native(), root.native() + L"sub\\deep");
    EXPECT_EQ(result.figures.FilesTotal, 6);
    EXPECT_EQ(result.figures.BytesTotal, regularTreeBytes);
    EXPECT_EQ(result.end, qvx::ScanEnd::Completed);
    EXPECT_EQ(result.figures.FailureCount, 0);
    EXPECT_EQ(result.figures.FilesProcessed, 6);
    EXPECT_EQ(result.figures.BytesProcessed, regularTreeBytes);
}

TEST_F(ScanWalkerWindows, hiddenAndSystemEntriesAreScanned)
{
    constexpr DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const fs::path folder = m_root / "sub";
    const fs::path file = m_root / "a.txt";
    ASSERT_TRUE(SetFileAttributesW(folder.c_str(), hiddenSystem));
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), hiddenSystem | FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(GetFileAttributesW(folder.c_str()) & hiddenSystem, hiddenSystem);
    ASSERT_EQ(GetFileAttributesW(file.c_str()) & hiddenSystem, hiddenSystem);

    for (const bool device : {true, false}) {
        const ScanResult result = runScan(m_root, {.deviceReads = device, .readers = 0});
        EXPECT_EQ(result.folders.size(), 4U);
        EXPECT_EQ(result.figures.FilesTotal, 6);
        EXPECT_EQ(result.figures.BytesTotal, regularTreeBytes);
        EXPECT_EQ(result.end, qvx::ScanEnd::Completed);
        EXPECT_EQ(result.figures.FailureCount, 0);
        EXPECT_EQ(result.figures.FilesProcessed, 6);
        EXPECT_EQ(result.figures.BytesProcessed, regularTreeBytes);
    }

    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL); // so that the scratch folder can go
}

TEST_F(ScanWalkerWindows, fileHeldByAnotherProcess)
{
    const fs::path file = m_root / "blockplus.bin";
    struct Case
    {
        const char* label;
        FileHolder::Sharing sharing;
        bool readable;
    };
    // The scan shares reading and writing: only a holder that shares no reading keeps it out.
    const Case cases[] = {
        {"held without sharing is a failure", FileHolder::Sharing::None, false},
        {"held sharing reading only", FileHolder::Sharing::Read, true},
        {"held for writing, sharing both", FileHolder::Sharing::ReadWrite, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const FileHolder holder(file, c.sharing);
        ASSERT_TRUE(holder.holding());
        for (const qvx::ReadMode mode : {qvx::ReadMode::Cached, qvx::ReadMode::Device}) {
            const ReadResult read = readWhole(file, mode);
            EXPECT_EQ(read.opened, c.readable);
            EXPECT_EQ(read.failed, !c.readable);
            EXPECT_EQ(read.bytes, c.readable ? 16385 : 0);
        }
    }
}

// The reason comes from the system's own code: a file another program holds without sharing is
// access denied (a sharing violation), not an I/O error; a folder that is not there is missing.
TEST_F(ScanWalkerWindows, reasonsComeFromTheSystemsErrorCodes)
{
    const fs::path file = m_root / "blockplus.bin";
    {
        const FileHolder holder(file, FileHolder::Sharing::None);
        ASSERT_TRUE(holder.holding());
        const ScanResult result = runScan(m_root, {.readers = 2});
        ASSERT_EQ(result.findings.size(), 1U);
        EXPECT_EQ(result.findings[0].path, file);
        EXPECT_EQ(result.findings[0].reason, qvx::FindingReason::AccessDenied);
        EXPECT_EQ(result.findings[0].systemError, ERROR_SHARING_VIOLATION);
        EXPECT_EQ(qvx::findingText(result.findings[0]), "cannot open (access denied)");
    }
    const fs::path gone = m_root / "no such folder";
    const ScanResult missing = runScan(gone, {.readers = 2});
    ASSERT_EQ(missing.findings.size(), 1U);
    EXPECT_TRUE(missing.findings[0].folder);
    EXPECT_EQ(missing.findings[0].reason, qvx::FindingReason::Missing);
    EXPECT_FALSE(missing.findings[0].systemText.empty());
}

TEST_F(ScanWalkerWindows, junctionToAFolderIsNotFollowed)
{
    // sub/loop leads back to the root: followed, the scan would never end.
    const Junction loop(m_root / "sub" / "loop", m_root);
    ASSERT_TRUE(loop.exists());

    const ScanResult result = runScan(m_root);
    EXPECT_EQ(result.folders.size(), 4U);
    EXPECT_EQ(result.figures.FilesTotal, 6);
    EXPECT_EQ(result.figures.BytesTotal, regularTreeBytes);
    EXPECT_EQ(result.end, qvx::ScanEnd::Completed);
    EXPECT_EQ(result.figures.FilesProcessed, 6);
    EXPECT_EQ(result.figures.FailureCount, 0);

    qvx::DirectoryListing sub(m_root / "sub");
    qvx::DirectoryEntry entry;
    bool seen = false;
    while (sub.next(entry)) {
        if (entry.name == L"loop") {
            seen = true;
            EXPECT_EQ(entry.kind, qvx::EntryKind::FolderLink);
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(ScanWalkerWindows, pathsBeyondMaxPathAreScannedThroughTheLongForm)
{
    // Nested folders whose names add up to well over 260 characters, made through the long form.
    fs::path deep = m_root / "long";
    ASSERT_TRUE(CreateDirectoryW(qvx::ToWin32Path(fs::absolute(deep).native()).c_str(), nullptr));
    for (int level = 0; level < 4; ++level) {
        deep /= std::wstring(90, static_cast<wchar_t>(L'a' + level));
        ASSERT_TRUE(CreateDirectoryW(qvx::ToWin32Path(fs::absolute(deep).native()).c_str(), nullptr));
    }
    const fs::path file = deep / L"deep.bin";
    ASSERT_GT(file.native().size(), 400U);
    HANDLE handle = CreateFileW(qvx::ToWin32Path(file.native()).c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const std::string data(20000, 'q');
    DWORD written = 0;
    WriteFile(handle, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(handle);
    ASSERT_EQ(written, data.size());

    for (const bool device : {true, false}) {
        const ScanResult result = runScan(m_root, {.deviceReads = device, .readers = 0});
        ASSERT_EQ(result.folders.size(), 9U);
        EXPECT_EQ(result.folders.back(), deep); // as joined, not in the long form
        EXPECT_EQ(result.figures.FilesTotal, 7);
        EXPECT_EQ(result.figures.BytesTotal, regularTreeBytes + 20000);
        EXPECT_EQ(result.end, qvx::ScanEnd::Completed);
        EXPECT_EQ(result.figures.FailureCount, 0);
        EXPECT_EQ(result.figures.BytesProcessed, regularTreeBytes + 20000);
    }

    // std::filesystem may not reach that deep: clean up through the long form.
    DeleteFileW(qvx::ToWin32Path(file.native()).c_str());
    for (fs::path folder = deep; folder != m_root; folder = folder.parent_path())
        RemoveDirectoryW(qvx::ToWin32Path(fs::absolute(folder).native()).c_str());
}

TEST(Win32Path, longPathsGetTheLongForm)
{
    const std::wstring shortPath = L"C:\\data\\file.txt";
    EXPECT_EQ(qvx::ToWin32Path(shortPath), shortPath);

    const std::wstring longTail(300, L'x');
    EXPECT_EQ(qvx::ToWin32Path(L"C:\\data\\" + longTail), L"\\\\?\\C:\\data\\" + longTail);
    EXPECT_EQ(qvx::ToWin32Path(L"C:\\data\\.\\sub\\..\\" + longTail), L"\\\\?\\C:\\data\\" + longTail);
    EXPECT_EQ(qvx::ToWin32Path(L"\\\\server\\share\\" + longTail), L"\\\\?\\UNC\\server\\share\\" + longTail);
    EXPECT_EQ(qvx::ToWin32Path(L"\\\\?\\C:\\" + longTail), L"\\\\?\\C:\\" + longTail);
    // A relative long path is made absolute, since the long form takes full paths only.
    const std::wstring relative = qvx::ToWin32Path(longTail);
    EXPECT_TRUE(relative.starts_with(L"\\\\?\\"));
    EXPECT_TRUE(relative.ends_with(L"\\" + longTail));
}

} // namespace
