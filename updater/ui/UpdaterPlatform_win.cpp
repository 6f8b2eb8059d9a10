// The updater's platform layer on Win32: known folders, the raw command line, the shell's "open" and the
// Internet zone mark. Standard C++ at the boundary, no Qt.
#include "updater/core/CommandLineSplit.h"
#include "updater/ui/UpdaterPlatform.h"

#include <cstdio>
#include <string_view>
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

namespace {

std::filesystem::path withTrailingSeparator(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return std::filesystem::path(std::move(folder));
}

std::string toUtf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

// Whether the volume holding `file` keeps named streams beside a file's data. Where it does not, a name
// with a colon may make a file of its own (Wine) or fail, so the mark is not tried at all.
bool volumeKeepsNamedStreams(const std::wstring& file)
{
    std::wstring root(file.size() + 2, L'\0');
    if (!GetVolumePathNameW(file.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return false;
    DWORD flags = 0;
    return GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
           (flags & FILE_NAMED_STREAMS) != 0;
}

} // namespace

namespace wrenlift::UpdaterPlatform {

std::filesystem::path desktopFolder()
{
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, KF_FLAG_DEFAULT, nullptr, &path)))
        folder = path;
    CoTaskMemFree(path);
    return withTrailingSeparator(std::move(folder));
}

std::filesystem::path tempFolder()
{
    std::wstring folder(MAX_PATH + 1, L'\0');
    for (;;) {
        const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0)
            return {};
        if (length < folder.size()) {
            folder.resize(length);
            break;
        }
        folder.resize(length + 1); // too small: length is the size needed, with the final NUL
    }
    return withTrailingSeparator(std::move(folder));
}

std::vector<std::string> commandLineArguments()
{
    // The raw line, split by the updater's own rules rather than the C runtime's.
    return splitCommandLineArguments(toUtf8(GetCommandLineW()));
}

bool openWithDefaultHandler(const std::filesystem::path& file, void* ownerWindow)
{
    const std::filesystem::path native = std::filesystem::path(file).make_preferred();
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        static_cast<HWND>(ownerWindow), L"open", native.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

std::string zoneIdentifierText(const std::string& sourceUrl)
{
    std::string mark = "[ZoneTransfer]\r\nZoneId=3\r\n";
    std::string host;
    for (const char c : sourceUrl) {
        if (c != '\r' && c != '\n') // one line: an address cannot add lines of its own to the mark
            host += c;
    }
    if (!host.empty())
        mark += "HostUrl=" + host + "\r\n";
    return mark;
}

bool markDownloadedFromInternet(const std::filesystem::path& file, const std::string& sourceUrl)
{
    // The same mark browsers leave: the shell then runs its reputation and signature checks on open. It is
    // a stream of the file itself, so the file's own data is never opened.
    const std::wstring native = std::filesystem::path(file).make_preferred().native();
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false; // opening the stream would create an empty file of that name
    if (!volumeKeepsNamedStreams(native))
        return false;
    const std::string mark = zoneIdentifierText(sourceUrl);
    const std::wstring stream = native + L":Zone.Identifier";
    HANDLE handle =
        CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(handle, mark.data(), static_cast<DWORD>(mark.size()), &written, nullptr);
    CloseHandle(handle);
    return ok && written == static_cast<DWORD>(mark.size());
}

void useParentConsole()
{
    // Output already redirected (a script's pipe, a file) stays where it goes.
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    FILE* console = nullptr;
    freopen_s(&console, "CONOUT$", "w", stdout);
}

bool hasDisplay()
{
    return true;
}

} // namespace wrenlift::UpdaterPlatform
