// POSIX folder handles: descriptors opened with openat from the parent's.
#include "validator/core/FolderHandle.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace qvx {

namespace {

// File systems whose entries are the kernel's live state, not stored data: their files never end
// (/proc/self/pagemap), block, or change as they are read. Not in every kernel's headers:
constexpr unsigned long ConfigfsMagic = 0x62656570;
constexpr unsigned long FuseControlMagic = 0x65735543;
constexpr unsigned long MqueueMagic = 0x19800202;
constexpr unsigned long TracefsMagic = 0x74726163;

bool isLiveState(unsigned long type)
{
    switch (type) {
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

// Opens the folder name of at only where it lies on at's own mount (no mount point crossed on the
// way, the last name included): there it holds what at holds, without asking. -1 otherwise (a
// mount point, or any failure, which the ordinary open then reports). allowed turns false once the
// system refuses openat2 (older kernels, some sandboxes): then every folder is opened with openat
// and its file system asked.
int openOnSameMount(int at, const char* name, int flags, bool& allowed)
{
    if (!allowed)
        return -1;
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_XDEV;
    const long fd = syscall(SYS_openat2, at, name, &how, sizeof how);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG))
        allowed = false;
    return static_cast<int>(fd);
}

} // namespace

FolderContent folderContentOf(std::intptr_t descriptor)
{
    struct statfs info
    {
    };
    if (fstatfs(static_cast<int>(descriptor), &info) != 0)
        return FolderContent::Unknown;
    return isLiveState(static_cast<unsigned long>(info.f_type)) ? FolderContent::LiveState
                                                                : FolderContent::StoredData;
}

FolderHandle::~FolderHandle()
{
    if (m_descriptor >= 0)
        ::close(static_cast<int>(m_descriptor));
}

bool FolderHandle::isLink(std::basic_string_view<std::filesystem::path::value_type> name) const
{
    struct stat info
    {
    };
    const std::string entry(name);
    return fstatat(static_cast<int>(m_descriptor), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(info.st_mode);
}

bool mayHoldManyFolders()
{
    constexpr rlim_t wanted = 8192;
    struct rlimit limit
    {
    };
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted &&
        (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > limit.rlim_cur)) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(limit.rlim_max, wanted);
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted;
}

std::shared_ptr<const FolderHandle> FolderOpener::openOne(std::size_t index, const FolderHandle* parent)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
    int fd = -1;
    FolderContent content = FolderContent::Unknown;
    if (index == 0 || !parent) {
        // The root as typed: a link to a folder there is what the user asked for.
        fd = ::open(m_tree.path(0).c_str(), flags);
    } else {
        // Below it, only real folders were queued: a link put in one's place is not followed.
        const std::string name(m_tree.name(index));
        const int at = static_cast<int>(parent->descriptor());
        if (parent->content() != FolderContent::Unknown) {
            fd = openOnSameMount(at, name.c_str(), flags | O_NOFOLLOW, m_sameMountOpens);
            if (fd >= 0)
                content = parent->content();
        }
        if (fd < 0)
            fd = ::openat(at, name.c_str(), flags | O_NOFOLLOW);
    }
    if (fd < 0) {
        m_error = errno;
        return nullptr;
    }
    // Asked once per mount met: a mount point, or the root.
    if (content == FolderContent::Unknown)
        content = folderContentOf(fd);
    // The path is left out: every use here goes by the descriptor, and a deep folder's path costs
    // time in proportion to its depth.
    return std::make_shared<const FolderHandle>(std::filesystem::path(), fd, content);
}

} // namespace qvx
