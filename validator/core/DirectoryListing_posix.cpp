// POSIX listing: readdir order, classified by d_type and fstatat on the open folder.
#include "DirectoryListing.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace qvx {

struct DirectoryListing::Impl
{
    DIR* dir = nullptr;
    ListingDetail detail = ListingDetail::KindsAndSizes;
};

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

void classify(int folderFd, const dirent& d, ListingDetail detail, DirectoryEntry& entry)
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
    if (DIR* dir = opendir(folder.c_str()))
        m_impl = std::make_unique<Impl>(Impl{dir, detail});
}

DirectoryListing::~DirectoryListing()
{
    if (m_impl)
        closedir(m_impl->dir);
}

bool DirectoryListing::next(DirectoryEntry& entry)
{
    if (!m_impl)
        return false;
    const dirent* d = readdir(m_impl->dir);
    if (d == nullptr)
        return false;
    entry.name.assign(d->d_name);
    entry.size = 0;
    if (isDots(d->d_name))
        entry.kind = EntryKind::Dots;
    else
        classify(dirfd(m_impl->dir), *d, m_impl->detail, entry);
    return true;
}

} // namespace qvx
