// What the scan's threads need of the platform: signals kept away from them, and how many readers
// suit the device that holds a folder.
#pragma once

#include <filesystem>

namespace qvx {

// While it lives, threads started by this thread take no asynchronous signals (Ctrl+C, a
// termination request): those reach the program's own threads, never a reader held inside the
// system, where they could cut a read short.
class WorkerSignalMask
{
public:
    WorkerSignalMask();
    ~WorkerSignalMask();
    WorkerSignalMask(const WorkerSignalMask&) = delete;
    WorkerSignalMask& operator=(const WorkerSignalMask&) = delete;

private:
    unsigned char m_saved[128];
};

// Readers for a scan of folder when the user has not chosen: many where the device serves many
// requests at once, few where the system reliably says that it is a rotating disk. The same with
// the cache allowed: what is not cached comes from the device all the same (cold, the mixed tree
// took 10.7 s with two readers and 1.4 s with sixteen), and what is cached reads alike either way.
int AutomaticReaderCount(const std::filesystem::path& folder);

inline constexpr int ManyReaders = 16;
inline constexpr int RotatingDiskReaders = 2;
inline constexpr int MostReaders = 256;

} // namespace qvx
