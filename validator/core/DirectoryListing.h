// One folder's entries in the order the system lists them, each classified for the scan.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace qvx {

class FolderHandle;
enum class FolderContent;

enum class EntryKind
{
    Dots,       // "." or ".."
    Folder,     // a real subfolder: queued by the scan
    File,       // a regular file, a link to one (size of its target) or a dangling link (size 0)
    FolderLink, // a link, junction or other reparse point to a folder: never followed, never counted
    Special,    // FIFO, socket or device: never opened, counted apart from the files
    // A file that a sync client keeps online only (Windows): reading it would download it. Read
    // only when asked (kindToScan), otherwise counted apart from the files; its size is listed.
    OnlineOnly,
};

// What a listing must tell of each entry. Where sizes cost a system call per file (POSIX), the
// reading pass, which needs only the kinds, saves it.
enum class ListingDetail
{
    KindsAndSizes,
    KindsOnly,
};

struct DirectoryEntry
{
    std::filesystem::path::string_type name;
    EntryKind kind = EntryKind::Dots;
    std::int64_t size = 0; // bytes; meaningful for File and OnlineOnly listed with sizes only
};

class DirectoryListing
{
public:
    // Opens the listing; isOpen() tells whether that worked (no access, gone, path too long...).
    explicit DirectoryListing(const std::filesystem::path& folder,
                              ListingDetail detail = ListingDetail::KindsAndSizes);
    // The same, for a folder held open: its path's length does not matter.
    explicit DirectoryListing(const FolderHandle& folder,
                              ListingDetail detail = ListingDetail::KindsAndSizes);
    ~DirectoryListing();
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    bool isOpen() const { return m_impl != nullptr; }
    // The system's error code (errno, GetLastError) when the listing could not be opened or
    // failed before its end; 0 when it did neither.
    int error() const { return m_error; }
    // Entries other than "." and ".." listed so far.
    std::int64_t entriesListed() const { return m_listed; }
    // The folder lies on a pseudo file system (proc, sysfs and the like), whose entries are the
    // system's live state rather than stored files: it is not listed (not open, no error).
    bool passedOver() const { return m_passedOver; }

    // Fills entry with the next entry; false at the end of the listing or when listing fails.
    // The entry's name buffer is reused, so a caller keeping one entry allocates almost never.
    bool next(DirectoryEntry& entry);

private:
    void openFrom(int descriptor, bool owned, FolderContent content, ListingDetail detail);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_error = 0;
    std::int64_t m_listed = 0;
    bool m_passedOver = false;
};

} // namespace qvx
