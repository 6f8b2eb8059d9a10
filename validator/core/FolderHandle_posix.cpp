// POSIX folder handles: descriptors opened with openat from the parent's.
#include "validator/core/FolderHandle.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvx {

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
    if (index == 0 || !parent) {
        // The root as typed: a link to a folder there is what the user asked for.
        fd = ::open(m_tree.path(0).c_str(), flags);
    } else {
        // Below it, only real folders were queued: a link put in one's place is not followed.
        const std::string name(m_tree.name(index));
        fd = ::openat(static_cast<int>(parent->descriptor()), name.c_str(), flags | O_NOFOLLOW);
    }
    if (fd < 0) {
        m_error = errno;
        return nullptr;
    }
    // The path is left out: every use here goes by the descriptor, and a deep folder's path costs
    // time in proportion to its depth.
    return std::make_shared<const FolderHandle>(std::filesystem::path(), fd);
}

} // namespace qvx
