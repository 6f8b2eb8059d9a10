// POSIX: signals blocked with pthread_sigmask; the device's kind from /sys/dev/block; a thread's
// wait for a processor from the scheduler's figures in /proc.
#include "validator/core/WorkerThreads.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qvx {

static_assert(sizeof(sigset_t) <= 128, "the saved mask must fit");

WorkerSignalMask::WorkerSignalMask()
{
    sigset_t all;
    sigfillset(&all);
    // Faults still reach the thread that causes them.
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigdelset(&all, fault);
    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &all, &saved);
    std::memcpy(m_saved, &saved, sizeof saved);
}

WorkerSignalMask::~WorkerSignalMask()
{
    sigset_t saved;
    std::memcpy(&saved, m_saved, sizeof saved);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

namespace {

std::string readFirstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A disk of a virtual machine says "rotational" by default, whatever stores it: not reliable.
bool isVirtualDisk(const std::string& sysfsPath, const std::string& name)
{
    return sysfsPath.find("/virtio") != std::string::npos || sysfsPath.find("/xen") != std::string::npos ||
           name.starts_with("vd") || name.starts_with("xvd");
}

} // namespace

int AutomaticReaderCount(const std::filesystem::path& folder)
{
    struct stat info
    {
    };
    if (stat(folder.c_str(), &info) != 0)
        return ManyReaders;
    std::error_code error;
    const std::filesystem::path link =
        "/sys/dev/block/" + std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    std::filesystem::path device = std::filesystem::canonical(link, error);
    if (error)
        return ManyReaders; // not on a block device: network, FUSE, memory
    if (std::filesystem::exists(device / "partition", error))
        device = device.parent_path();
    const std::string rotational = readFirstLine(device / "queue" / "rotational");
    if (rotational != "1" || isVirtualDisk(device.string(), device.filename().string()))
        return ManyReaders;
    return RotatingDiskReaders;
}

ThreadId CurrentThreadId()
{
    thread_local const ThreadId self = gettid();
    return self;
}

std::optional<std::chrono::nanoseconds> ThreadReadyWait(ThreadId thread)
{
    // "schedstat" holds three figures: time run, time waited ready to run (both in nanoseconds) and
    // times run.
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/schedstat";
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    char text[96];
    const ssize_t size = read(file, text, sizeof text);
    close(file);
    if (size <= 0)
        return std::nullopt;
    const char* const end = text + size;
    const char* waited = std::find(static_cast<const char*>(text), end, ' ');
    std::int64_t nanoseconds = 0;
    if (waited == end || std::from_chars(waited + 1, end, nanoseconds).ec != std::errc())
        return std::nullopt;
    return std::chrono::nanoseconds(nanoseconds);
}

} // namespace qvx
