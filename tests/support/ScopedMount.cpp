/*
 * Wraps mount(2): the constructor creates the mount point, mounts and keeps errno on failure. The
 * destructor unmounts only what it mounted, detaching lazily when the plain unmount is refused.
 */
#include "tests/support/ScopedMount.h"

#include <cerrno>
#include <sys/mount.h>
#include <system_error>

namespace qvx::test {

ScopedMount::ScopedMount(const std::string& source, const std::filesystem::path& point,
                         const std::string& type, unsigned long flags, const std::string& options)
    : m_point(point)
{
    std::error_code ignored; // a folder that cannot be made fails the mount, which says why
    std::filesystem::create_directories(point, ignored);
    m_mounted = mount(source.c_str(), point.c_str(), type.c_str(), flags,
                      options.empty() ? nullptr : options.c_str()) == 0;
    // errno is read right after the failed mount, before any other call can overwrite it.
    m_error = m_mounted ? 0 : errno;
}

ScopedMount::~ScopedMount()
{
    // umount fails while something under the mount is still open; MNT_DETACH then removes it from
    // view at once.
    if (m_mounted && umount(m_point.c_str()) != 0)
        umount2(m_point.c_str(), MNT_DETACH);
}

} // namespace qvx::test
