// Linux only: mounts the tests' own FUSE file system (qvx_testfs) for the length of a test, to
// give files that stall, fail or refuse to open as a failing device would.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qvx::test {

class TestFileSystem
{
public:
    // Why such a file system cannot be mounted here (no /dev/fuse, not root, not built), or
    // nothing when it can.
    static std::string unavailableReason();

    // Mounts at mountPoint (an empty folder) the entries described in TestFs_fuse.cpp.
    TestFileSystem(const std::filesystem::path& mountPoint, const std::vector<std::string>& entries);
    // Takes the file system away at once: every request still held fails in its caller, and
    // the mount goes.
    ~TestFileSystem();
    TestFileSystem(const TestFileSystem&) = delete;
    TestFileSystem& operator=(const TestFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    const std::filesystem::path& root() const { return m_mountPoint; }
    // Ends the file system now (as the destructor does).
    void takeAway();

private:
    std::filesystem::path m_mountPoint;
    pid_t m_pid = -1;
    bool m_mounted = false;
};

} // namespace qvx::test
