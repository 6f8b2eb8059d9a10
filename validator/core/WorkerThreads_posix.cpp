// POSIX: signals blocked with pthread_sigmask; the device's kind from /sys/dev/block.
#include "validator/core/WorkerThreads.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

} // namespace qvx
