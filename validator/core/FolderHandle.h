// Folders held open while the scan works in them, so that their entries are opened by name from
// the folder itself: however deep a tree and however long its paths, no path longer than one name
// is ever handed to the system (POSIX). Windows opens by the long-path form of the full path.
#pragma once

#include "validator/core/FolderTree.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace qvx {

// What the folder's file system holds, as far as it is known when the folder is opened.
enum class FolderContent
{
    Unknown,    // to be asked of the system (POSIX) before the folder is listed
    StoredData, // files stored on a device or a network
    LiveState,  // a pseudo file system (proc, sysfs and the like): the system's live state
};

class FolderHandle
{
public:
    FolderHandle(std::filesystem::path path, std::intptr_t descriptor,
                 FolderContent content = FolderContent::Unknown)
        : m_path(std::move(path)), m_descriptor(descriptor), m_content(content)
    {
    }
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Windows: the full path, as the scan shows it. POSIX: empty (the descriptor is all it takes).
    const std::filesystem::path& path() const { return m_path; }
    // POSIX: the open folder's descriptor. Windows: -1 (entries are opened by their full path).
    std::intptr_t descriptor() const { return m_descriptor; }
    // The entry is a symbolic link (so that a failure to open it is its target's).
    bool isLink(std::basic_string_view<std::filesystem::path::value_type> name) const;
    // What its file system holds, when known from its opening (a folder on its parent's mount).
    FolderContent content() const { return m_content; }
    // POSIX: true for the first caller only, which may then list the folder on descriptor() itself
    // (its position is that caller's); any other listing opens a description of its own.
    bool takeForListing() const { return !m_listingTaken.exchange(true, std::memory_order_relaxed); }

private:
    std::filesystem::path m_path;
    std::intptr_t m_descriptor;
    FolderContent m_content;
    mutable std::atomic<bool> m_listingTaken{false};
};

// POSIX: what the file system of the open folder holds, asked of the system (one call).
FolderContent folderContentOf(std::intptr_t descriptor);

// Whether the process may hold open a folder for each of the files queued for the readers (some
// thousands), raising its own limit of open descriptors where the system allows. Where it may not,
// only folders whose paths are too long to open whole are held with the files queued in them.
bool mayHoldManyFolders();

// Opens the folders of a folder tree, in any order, each from its parent held open: a few
// recently used folders stay open (readers share them with the listing that opened them), so that
// walking the tree in its own order opens most folders with one call of one name. One per thread.
class FolderOpener
{
public:
    explicit FolderOpener(const FolderTree& tree) : m_tree(tree) {}

    // The folder at index, open; nothing when it cannot be opened, and error() tells why.
    std::shared_ptr<const FolderHandle> open(std::size_t index);
    // The system's error code of the last open that failed.
    int error() const { return m_error; }

private:
    struct Recent
    {
        std::size_t index;
        std::uint64_t used;
        std::shared_ptr<const FolderHandle> handle;
    };
    // Enough for the folders on the way down from the root to those being walked, in a tree
    // walked breadth-first, and few enough descriptors never to matter.
    static constexpr std::size_t RecentFolders = 64;

    std::shared_ptr<const FolderHandle> recent(std::size_t index);
    void keep(std::size_t index, std::shared_ptr<const FolderHandle> handle);
    std::shared_ptr<const FolderHandle> openOne(std::size_t index, const FolderHandle* parent);

    const FolderTree& m_tree;
    std::vector<Recent> m_recent;
    std::uint64_t m_uses = 0;
    int m_error = 0;
    bool m_sameMountOpens = true; // POSIX: false once the system refused an open kept to one mount
};

} // namespace qvx
