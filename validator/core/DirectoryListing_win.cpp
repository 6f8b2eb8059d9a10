// Win32 listing: FindFirstFileExW/FindNextFileW with attributes and 64-bit sizes.
#include "validator/core/DirectoryListing.h"
#include "validator/core/EntryAttributes.h"
#include "validator/core/FolderHandle.h"
#include "validator/core/ScanPath.h"
#include "validator/core/Win32Path.h"

#include <windows.h>

namespace qvx {

// The attribute tests run on every platform with their own copies of the FILE_ATTRIBUTE_* bits.
// These checks stop the Windows build if any copy differs from the system header, so the tests and
// the listing decide alike.
static_assert(attribute::Directory == FILE_ATTRIBUTE_DIRECTORY &&
              attribute::Device == FILE_ATTRIBUTE_DEVICE &&
              attribute::ReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT &&
              attribute::Offline == FILE_ATTRIBUTE_OFFLINE);
// Older SDKs (MinGW's among them) lack the two bits of cloud files.
#ifdef FILE_ATTRIBUTE_RECALL_ON_OPEN
static_assert(attribute::RecallOnOpen == FILE_ATTRIBUTE_RECALL_ON_OPEN &&
              attribute::RecallOnDataAccess == FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS);
#endif

// Holds the folder's path, used to reach link targets by name, and the open find handle. It also
// holds the find data that each call of next() overwrites.
struct DirectoryListing::Impl
{
    std::wstring folder;
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    bool havePending = true; // FindFirstFileExW already delivered the first entry
};

namespace {

bool isDots(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// A file-type reparse point (symbolic link and the like) is read through: the size is the
// target's. When the target cannot be reached it is a dangling link, which counts as a file.
void classifyFileLink(const std::wstring& folder, const wchar_t* name, DirectoryEntry& entry)
{
    // Set first, so a target that cannot be opened or read leaves a dangling link counted as a
    // file of size 0; next() has already zeroed the size.
    entry.kind = EntryKind::File;
    const std::wstring path = ToWin32Path(ReturnPath(folder, name).native());
    // Access 0 asks only for the handle, not for data. Backup semantics lets a folder target open
    // as well, so a link to a folder is recognised below.
    HANDLE target = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(target, &info)) {
        // A link to a folder is never followed, so it gets no size.
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            entry.kind = EntryKind::FolderLink;
        else
            entry.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                                   info.nFileSizeLow);
    }
    CloseHandle(target);
}

// Joins the two 32-bit halves: high 1 and low 5 give 4294967301 bytes.
std::int64_t listedSize(const WIN32_FIND_DATAW& data)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                     data.nFileSizeLow);
}

void classify(const std::wstring& folder, const WIN32_FIND_DATAW& data, DirectoryEntry& entry)
{
    if (isDots(data.cFileName)) {
        entry.kind = EntryKind::Dots;
    } else if (isFileLink(data.dwFileAttributes)) {
        classifyFileLink(folder, data.cFileName, entry);
    } else {
        entry.kind = kindFromAttributes(data.dwFileAttributes);
        // Only File and OnlineOnly get a size; every other kind keeps the 0 that next() set.
        if (entry.kind == EntryKind::File || entry.kind == EntryKind::OnlineOnly)
            entry.size = listedSize(data);
    }
}

} // namespace

// The find data carries the sizes at no cost, so the detail asked for changes nothing here.
DirectoryListing::DirectoryListing(const std::filesystem::path& folder, ListingDetail)
{
    auto impl = std::make_unique<Impl>();
    impl->folder = folder.native();
    const std::wstring mask = ToWin32Path(ReturnPath(folder, L"*.*").native());
    impl->find = FindFirstFileExW(mask.c_str(), FindExInfoBasic, &impl->data, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
    // On failure no Impl is kept, so isOpen() is false and error() holds the system's code.
    if (impl->find != INVALID_HANDLE_VALUE)
        m_impl = std::move(impl);
    else
        m_error = static_cast<int>(GetLastError());
}

DirectoryListing::DirectoryListing(const FolderHandle& folder, ListingDetail detail)
    : DirectoryListing(folder.path(), detail)
{
}

// Does nothing here: the Windows constructors open the listing themselves.
void DirectoryListing::openFrom(int, bool, FolderContent, ListingDetail) {}

DirectoryListing::~DirectoryListing()
{
    // Only an opened listing holds a find handle to close.
    if (m_impl)
        FindClose(m_impl->find);
}

bool DirectoryListing::next(DirectoryEntry& entry)
{
    if (!m_impl)
        return false;
    if (m_error != 0)
        return false;
    // The first call hands over the entry that FindFirstFileExW already filled, instead of asking
    // for the next one.
    if (m_impl->havePending) {
        m_impl->havePending = false;
    } else if (!FindNextFileW(m_impl->find, &m_impl->data)) {
        const DWORD error = GetLastError();
        // ERROR_NO_MORE_FILES is the normal end, so error() stays 0.
        if (error != ERROR_NO_MORE_FILES)
            m_error = static_cast<int>(error);
        return false;
    }
    entry.name.assign(m_impl->data.cFileName);
    entry.size = 0;
    classify(m_impl->folder, m_impl->data, entry);
    // "." and ".." reach the caller but are not counted.
    if (entry.kind != EntryKind::Dots)
        ++m_listed;
    return true;
}

} // namespace qvx
