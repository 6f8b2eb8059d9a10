// POSIX listing: the system's order (getdents64), classified by d_type and fstatat on the open folder.
#include "validator/core/DirectoryListing.h"
#include "validator/core/FolderHandle.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvx {

// The entries are taken from the system a buffer at a time, as readdir does, but on a descriptor
// the listing may share with its folder's handle: that saves opening the folder again, and the
// checks that fdopendir makes of a descriptor known to be an open folder.
struct DirectoryListing::Impl
{
    Impl(int descriptor, bool owned, ListingDetail listingDetail)
        : fd(descriptor), ownsDescriptor(owned), detail(listingDetail)
    {
    }
    ~Impl()
    {
        if (ownsDescriptor)
            ::close(fd);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The next entry; nothing at the end of the listing or when it fails (error tells).
    const struct dirent64* nextRecord(int& error);

    // As much as readdir takes at a time: a folder of a few hundred entries comes in one call.
    static constexpr std::size_t BufferSize = 32768;

    int fd;
    bool ownsDescriptor;
    ListingDetail detail;
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    std::size_t at = 0;
    std::size_t filled = 0;
    bool ended = false;
};

const struct dirent64* DirectoryListing::Impl::nextRecord(int& error)
{
    if (at >= filled) {
        if (ended)
            return nullptr;
        const ssize_t count = getdents64(fd, buffer.get(), BufferSize);
        // A folder removed while it is listed may say ENOENT: that is its end, as readdir takes it.
        if (count < 0 && errno != ENOENT)
            error = errno;
        if (count <= 0) {
            ended = true;
            return nullptr;
        }
        at = 0;
        filled = static_cast<std::size_t>(count);
    }
    const auto* record = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
    at += record->d_reclen;
    return record;
}

namespace {

bool isDots(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void classifyByMode(const struct stat& info, bool reachedThroughLink, DirectoryEntry& entry)
{
    if (S_ISDIR(info.st_mode)) {
        entry.kind = reachedThroughLink ? EntryKind::FolderLink : EntryKind::Folder;
    } else if (S_ISREG(info.st_mode)) {
        entry.kind = EntryKind::File;
        entry.size = info.st_size;
    } else {
        entry.kind = EntryKind::Special;
    }
}

// A link is read through to its target; a link whose target is gone still counts as a file,
// which then fails when the reading pass opens it.
void classifyLink(int folderFd, const char* name, DirectoryEntry& entry)
{
    struct stat target
    {
    };
    if (fstatat(folderFd, name, &target, 0) == 0)
        classifyByMode(target, true, entry);
    else
        entry.kind = EntryKind::File;
}

void classify(int folderFd, const struct dirent64& d, ListingDetail detail, DirectoryEntry& entry)
{
    switch (d.d_type) {
    case DT_REG:
        if (detail == ListingDetail::KindsOnly) {
            entry.kind = EntryKind::File;
            return;
        }
        break;
    case DT_DIR:
        entry.kind = EntryKind::Folder;
        return;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK:
        entry.kind = EntryKind::Special;
        return;
    case DT_LNK:
        classifyLink(folderFd, d.d_name, entry);
        return;
    default:
        break;
    }
    struct stat info
    {
    };
    if (fstatat(folderFd, d.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone since it was listed: it still counts; the reading pass will not find it.
        entry.kind = EntryKind::File;
        return;
    }
    if (S_ISLNK(info.st_mode))
        classifyLink(folderFd, d.d_name, entry);
    else
        classifyByMode(info, false, entry);
}

} // namespace

DirectoryListing::DirectoryListing(const std::filesystem::path& folder, ListingDetail detail)
{
    openFrom(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), true, FolderContent::Unknown,
             detail);
}

DirectoryListing::DirectoryListing(const FolderHandle& folder, ListingDetail detail)
{
    const int fd = static_cast<int>(folder.descriptor());
    // Listings of one folder never share a position: only the first lists on the handle's own.
    if (folder.takeForListing())
        openFrom(fd, false, folder.content(), detail);
    else
        openFrom(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), true, folder.content(), detail);
}

void DirectoryListing::openFrom(int fd, bool owned, FolderContent content, ListingDetail detail)
{
    if (fd < 0) {
        m_error = errno;
        return;
    }
    if (content == FolderContent::Unknown)
        content = folderContentOf(fd);
    if (content == FolderContent::LiveState) {
        if (owned)
            close(fd);
        m_passedOver = true;
        return;
    }
    m_impl = std::make_unique<Impl>(fd, owned, detail);
}

DirectoryListing::~DirectoryListing() = default;

bool DirectoryListing::next(DirectoryEntry& entry)
{
    if (!m_impl)
        return false;
    if (m_error != 0)
        return false;
    const struct dirent64* d = m_impl->nextRecord(m_error);
    if (d == nullptr)
        return false;
    entry.name.assign(d->d_name);
    entry.size = 0;
    if (isDots(d->d_name)) {
        entry.kind = EntryKind::Dots;
    } else {
        ++m_listed;
        classify(m_impl->fd, *d, m_impl->detail, entry);
    }
    return true;
}

} // namespace qvx
