// POSIX listing: readdir order, classified by d_type and fstatat on the open folder.
#include "validator/core/DirectoryListing.h"
#include "validator/core/FolderHandle.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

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

// File systems whose entries are the kernel's live state, not stored data: their files never end
// (/proc/self/pagemap), block, or change as they are read. Not in every kernel's headers:
constexpr unsigned long ConfigfsMagic = 0x62656570;
constexpr unsigned long FuseControlMagic = 0x65735543;
constexpr unsigned long MqueueMagic = 0x19800202;
constexpr unsigned long TracefsMagic = 0x74726163;

bool onPseudoFileSystem(int folderFd)
{
    struct statfs info
    {
    };
    if (fstatfs(folderFd, &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TracefsMagic:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case ConfigfsMagic:
    case EFIVARFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case FuseControlMagic:
    case BINFMTFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case MqueueMagic:
    case AUTOFS_SUPER_MAGIC:
    case NSFS_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

DirectoryListing::DirectoryListing(const std::filesystem::path& folder, ListingDetail detail)
{
    openFrom(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), detail);
}

DirectoryListing::DirectoryListing(const FolderHandle& folder, ListingDetail detail)
{
    // A description of its own, so that listings of one folder never share a position.
    openFrom(::openat(static_cast<int>(folder.descriptor()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC),
             detail);
}

void DirectoryListing::openFrom(int fd, ListingDetail detail)
{
    if (fd < 0) {
        m_error = errno;
        return;
    }
    if (onPseudoFileSystem(fd)) {
        close(fd);
        m_passedOver = true;
        return;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        m_error = errno;
        close(fd);
        return;
    }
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
    if (m_error != 0)
        return false;
    // readdir tells the end of the listing from a failure only by errno.
    errno = 0;
    const dirent* d = readdir(m_impl->dir);
    if (d == nullptr) {
        m_error = errno;
        return false;
    }
    entry.name.assign(d->d_name);
    entry.size = 0;
    if (isDots(d->d_name)) {
        entry.kind = EntryKind::Dots;
    } else {
        ++m_listed;
        classify(dirfd(m_impl->dir), *d, m_impl->detail, entry);
    }
    return true;
}

} // namespace qvx
