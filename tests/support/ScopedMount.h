// Linux only, as root: a file system mounted for the length of a scope (a ramfs or tmpfs, or a device's),
// so that a test cannot leave a mount behind, whichever way it ends.
#pragma once

#include <filesystem>
#include <string>

namespace qvx::test {

class ScopedMount
{
public:
    // Mounts `source` of file system `type` at `point`, which is created when missing. mounted() tells
    // whether it worked, error() the system's error when not.
    ScopedMount(const std::string& source, const std::filesystem::path& point, const std::string& type,
                unsigned long flags = 0, const std::string& options = {});
    // Unmounts at once when nothing holds the file system (a loop device under it is then free), else
    // detaches it, to go once the last user lets go.
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }
    const std::filesystem::path& point() const { return m_point; }

private:
    std::filesystem::path m_point;
    bool m_mounted = false;
    int m_error = 0;
};

} // namespace qvx::test
