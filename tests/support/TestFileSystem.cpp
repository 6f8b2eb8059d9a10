// Mounting and taking away the tests' FUSE file system.
#include "tests/support/TestFileSystem.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qvx::test {

namespace {

// A folder is a mount point when its device differs from its parent's; if either stat fails, it
// counts as none.
bool isMountPoint(const std::filesystem::path& folder)
{
    struct stat inside
    {
    };
    struct stat above
    {
    };
    return stat(folder.c_str(), &inside) == 0 && stat(folder.parent_path().c_str(), &above) == 0 &&
           inside.st_dev != above.st_dev;
}

} // namespace

// An empty string means a mount can be tried; the first check that fails gives the reason.
std::string TestFileSystem::unavailableReason()
{
#ifndef QVX_TESTFS_PROGRAM
    return "the test file system was not built (libfuse3 missing)";
#else
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return "/dev/fuse is missing or not usable here";
    if (geteuid() != 0)
        return "mounting a FUSE file system for tests needs root";
    return {};
#endif
}

TestFileSystem::TestFileSystem(const std::filesystem::path& mountPoint,
                               const std::vector<std::string>& entries)
    : m_mountPoint(mountPoint)
{
#ifdef QVX_TESTFS_PROGRAM
    std::filesystem::create_directories(mountPoint);
    std::vector<std::string> arguments{QVX_TESTFS_PROGRAM, mountPoint.string()};
    arguments.insert(arguments.end(), entries.begin(), entries.end());
    std::vector<char*> argv;
    // argv points into the strings of arguments, which outlive the posix_spawn call.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, QVX_TESTFS_PROGRAM, nullptr, nullptr, argv.data(), environ) != 0) {
        // A pid of -1 marks that there is no daemon, so takeAway leaves the process alone and
        // mounted() stays false.
        m_pid = -1;
        return;
    }
    // The mount shows within moments; a daemon that ends instead has failed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop polls every 2 ms for up to 20 s. If time runs out, m_pid stays set, so the
    // destructor still kills the daemon.
    while (std::chrono::steady_clock::now() < deadline) {
        if (isMountPoint(mountPoint)) {
            m_mounted = true;
            return;
        }
        int status = 0;
        // WNOHANG reaps a daemon that has already ended, without blocking while it still runs.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
#else
    (void)entries;
#endif
}

TestFileSystem::~TestFileSystem()
{
    takeAway();
}

void TestFileSystem::takeAway()
{
    if (m_pid > 0) {
        // Killing the daemon closes its connection, and the kernel fails what it still held.
        kill(m_pid, SIGKILL);
        int status = 0;
        // waitpid is retried when a signal interrupts it, so the daemon is always reaped.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    if (m_mounted) {
        // A lazy detach removes the mount even while something still uses it.
        umount2(m_mountPoint.c_str(), MNT_DETACH);
        m_mounted = false;
    }
}

} // namespace qvx::test
