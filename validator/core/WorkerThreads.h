// What the scan's threads need of the platform: signals kept away from them, and how many readers
// suit the device that holds a folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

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
// requests at once, few where the system reliably says that it is a rotating disk.
int AutomaticReaderCount(const std::filesystem::path& folder);

// At most this many readers when the cache is allowed. Measured on two processors: what is cached
// reads fastest with four readers (sixteen spend half the time switching between threads: 0.62 s
// against 0.32 s for 50 000 small files), while what is not cached still needs several requests in
// flight (two readers took seven times as long as sixteen on a cold disk, four twice as long).
int CachedReaderCount();

// A thread of this process, as the system names it.
using ThreadId = std::int64_t;
ThreadId CurrentThreadId();

// How long a thread of this process has waited, ready to run, for a processor since it started;
// empty where the system does not keep it. What it grew by over a blocking call is how late the
// thread ran after the call was done: the part of the call's time that was the system's, not the
// device's.
std::optional<std::chrono::nanoseconds> ThreadReadyWait(ThreadId thread);

inline constexpr int ManyReaders = 16;
inline constexpr int RotatingDiskReaders = 2;
inline constexpr int MostReaders = 256;

} // namespace qvx
