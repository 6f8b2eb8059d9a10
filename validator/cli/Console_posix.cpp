// POSIX console: argv as it is, isatty, and a SIGINT/SIGTERM handler that only sets a flag.
#include "validator/cli/Console.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace qvx::cli {

namespace {

// A signal handler can reach nothing but a static object; a lock-free atomic is all it touches.
std::atomic<bool> g_stopSignalled{false};
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int signal)
{
    int none = 0;
    g_stopSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
    g_stopSignalled.store(true, std::memory_order_relaxed);
}

} // namespace

void PrepareConsole() {}

std::vector<std::filesystem::path> NativeArguments(int argc, char** argv)
{
    std::vector<std::filesystem::path> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

int StandardErrorColumns()
{
    struct winsize size
    {
    };
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

std::string DisplayText(const std::filesystem::path& path)
{
    return path.native();
}

namespace {

// Linux keeps both priorities per thread (a new thread takes its creator's): each thread that runs
// already, a runtime's own included, is set, not just the calling one.
std::string setIdlePriority(pid_t thread)
{
#ifdef __linux__
    // The I/O priority of the block layer's schedulers: the idle class is served only when no one
    // else waits for the disk (linux/ioprio.h; glibc has no wrapper).
    constexpr int WhoProcess = 1;
    constexpr int IdleClass = 3;
    constexpr int ClassShift = 13;
    if (syscall(SYS_ioprio_set, WhoProcess, thread, IdleClass << ClassShift) != 0)
        return std::string("the idle I/O class: ") + std::strerror(errno);
#endif
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread), 19) != 0)
        return std::string("nice 19: ") + std::strerror(errno);
    return {};
}

} // namespace

std::string EnterIdlePriority()
{
    if (std::string failed = setIdlePriority(0); !failed.empty())
        return failed;
#ifdef __linux__
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const pid_t thread = static_cast<pid_t>(std::strtol(task.path().filename().c_str(), nullptr, 10));
        // A thread that has ended since it was listed is no matter.
        if (std::string failed = setIdlePriority(thread); !failed.empty() && errno != ESRCH)
            return failed;
    }
#endif
    return {};
}

void InstallStopHandler()
{
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the first signal asks the scan to stop; a second one, should a read hang,
    // ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopSignalled()
{
    return g_stopSignalled.load(std::memory_order_relaxed);
}

int StopSignal()
{
    return g_stopSignal.load(std::memory_order_relaxed);
}

} // namespace qvx::cli
