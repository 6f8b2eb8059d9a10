// POSIX console: argv as it is, isatty, and a SIGINT/SIGTERM handler that only sets a flag.
#include "validator/cli/Console.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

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
