// Windows console: wide arguments, UTF-8 output, and a console control handler that only sets
// a flag (it runs on a thread of its own).
#include "validator/cli/Console.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <io.h>
// clang-format off
#include <windows.h>
#include <shellapi.h> // needs windows.h first
// clang-format on

namespace qvx::cli {

namespace {

// The control handler can reach nothing but a static object; a lock-free atomic is all it touches.
std::atomic<bool> g_stopSignalled{false};
std::atomic<int> g_stopCount{0};
static_assert(std::atomic<bool>::is_always_lock_free);

BOOL WINAPI onConsoleControl(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    g_stopSignalled.store(true, std::memory_order_relaxed);
    // The second Ctrl+C falls through to the default handler, which ends the program.
    return g_stopCount.fetch_add(1, std::memory_order_relaxed) == 0 ? TRUE : FALSE;
}

std::string toUtf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

} // namespace

void PrepareConsole()
{
    SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::filesystem::path> NativeArguments(int, char**)
{
    std::vector<std::filesystem::path> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.emplace_back(std::wstring(wide[i]));
    LocalFree(wide);
    return arguments;
}

bool StandardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

int StandardErrorColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

std::string DisplayText(const std::filesystem::path& path)
{
    return toUtf8(path.native());
}

std::string EnterIdlePriority()
{
    // Lowers the process's I/O, memory and processor priority together.
    if (!SetPriorityClass(GetCurrentProcess(), PROCESS_MODE_BACKGROUND_BEGIN))
        return "the background mode: error " + std::to_string(GetLastError());
    return {};
}

void InstallStopHandler()
{
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

bool StopSignalled()
{
    return g_stopSignalled.load(std::memory_order_relaxed);
}

int StopSignal()
{
    return StopSignalled() ? SIGINT : 0;
}

} // namespace qvx::cli
