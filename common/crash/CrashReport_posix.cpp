// The crash handler on Linux and other POSIX systems: fatal signals. A signal handler may only use
// async-signal-safe calls, so everything it writes is prepared at installation and the report is
// written with open/write/close; the stack comes from backtrace() and backtrace_symbols_fd(), which
// write straight to the file without allocating.
#include "common/crash/CrashReport.h"
#include "common/crash/CrashReportText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace qvx {

namespace {

constexpr std::array<std::pair<int, const char*>, 6> kFatalSignals{{{SIGSEGV, "SIGSEGV"},
                                                                    {SIGBUS, "SIGBUS"},
                                                                    {SIGFPE, "SIGFPE"},
                                                                    {SIGILL, "SIGILL"},
                                                                    {SIGABRT, "SIGABRT"},
                                                                    {SIGSYS, "SIGSYS"}}};

// What the handler needs, prepared before any signal: a handler cannot allocate or format. This
// is the process's one crash set-up, which is why it lives at namespace scope.
struct Prepared
{
    std::array<char, 4096> folder{}; // "<folder>/new/"
    std::size_t folderLength = 0;
    std::array<char, 1024> header{}; // "Program: ...\nVersion: ...\n"
    std::size_t headerLength = 0;
    std::array<char, 256> program{};
    std::size_t programLength = 0;
    // What an uncaught exception said, written by the terminate handler before it aborts.
    std::array<char, 512> lastWords{};
    std::size_t lastWordsLength = 0;
};
Prepared prepared;
// The handler runs on a stack of its own, so that a stack overflow can still be reported.
alignas(16) std::array<char, 64 * 1024> alternateStack;

// A small fixed buffer that the handler fills without allocating.
struct Line
{
    std::array<char, 4352> text{};
    std::size_t length = 0;

    void add(std::string_view part)
    {
        const std::size_t n = std::min(part.size(), text.size() - length);
        std::memcpy(text.data() + length, part.data(), n);
        length += n;
    }
    void add(const char* data, std::size_t size) { add(std::string_view(data, size)); }
    void addNumber(unsigned long long value, unsigned base = 10)
    {
        char digits[32];
        std::size_t n = 0;
        do {
            const unsigned digit = static_cast<unsigned>(value % base);
            digits[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
            value /= base;
        } while (value != 0 && n < sizeof digits);
        while (n > 0)
            add(std::string_view(&digits[--n], 1));
    }
    void terminate()
    {
        if (length == text.size())
            --length;
        text[length] = '\0';
    }
};

void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

const char* signalName(int signal)
{
    for (const auto& [number, name] : kFatalSignals) {
        if (number == signal)
            return name;
    }
    return "unknown signal";
}

void onFatalSignal(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    Line path;
    path.add(prepared.folder.data(), prepared.folderLength);
    path.add("crash-");
    path.addNumber(static_cast<unsigned long long>(std::time(nullptr)));
    path.add("-");
    path.addNumber(static_cast<unsigned long long>(::getpid()));
    path.add(".txt");
    path.terminate();

    const int fd = ::open(path.text.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        Line reason;
        reason.add(prepared.header.data(), prepared.headerLength);
        reason.add("Reason: signal ");
        reason.addNumber(static_cast<unsigned>(signal));
        reason.add(" (");
        reason.add(signalName(signal));
        reason.add(")");
        // The address means something only when the fault was the processor's, not a kill() or raise().
        if (info != nullptr && info->si_code > 0 &&
            (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL)) {
            reason.add(" at address 0x");
            reason.addNumber(reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
        }
        if (prepared.lastWordsLength > 0) {
            reason.add("\nUncaught exception: ");
            reason.add(prepared.lastWords.data(), prepared.lastWordsLength);
        }
        reason.add("\nProcess: ");
        reason.addNumber(static_cast<unsigned long long>(::getpid()));
        reason.add("\nStack:\n");
        writeAll(fd, reason.text.data(), reason.length);
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);

        Line notice;
        notice.add(prepared.program.data(), prepared.programLength);
        notice.add(": ended by ");
        notice.add(signalName(signal));
        notice.add("; a crash report was written to ");
        notice.add(path.text.data(), path.length);
        notice.add("\n");
        writeAll(STDERR_FILENO, notice.text.data(), notice.length);
    }
    errno = savedErrno;
    // The default action is back (SA_RESETHAND): raised again, the signal ends the process as it
    // would have without us, with its exit status and core dump.
    ::raise(signal);
}

// An exception that nothing caught ends the program through std::terminate, in an ordinary context:
// its text is kept for the report, and abort() then raises the signal that writes it.
[[noreturn]] void onTerminate()
{
    const std::string text = describeCurrentException();
    const std::size_t n = std::min(text.size(), prepared.lastWords.size());
    std::memcpy(prepared.lastWords.data(), text.data(), n);
    prepared.lastWordsLength = n;
    std::abort();
}

bool copyInto(std::array<char, 4096>& target, std::size_t& length, const std::string& text)
{
    if (text.size() >= target.size())
        return false;
    std::memcpy(target.data(), text.data(), text.size());
    target[text.size()] = '\0';
    length = text.size();
    return true;
}

} // namespace

bool installCrashHandler(const CrashReportSetup& setup)
{
    std::error_code error;
    const std::filesystem::path pending = setup.folder / "new";
    std::filesystem::create_directories(pending, error);
    if (error || !std::filesystem::is_directory(pending, error))
        return false;
    const std::string folder = pending.native() + '/';
    const std::string header = "Program: " + setup.program + "\nVersion: " + setup.version + '\n';
    if (header.size() >= prepared.header.size() || setup.program.size() >= prepared.program.size() ||
        !copyInto(prepared.folder, prepared.folderLength, folder))
        return false;
    std::memcpy(prepared.header.data(), header.data(), header.size());
    prepared.headerLength = header.size();
    std::memcpy(prepared.program.data(), setup.program.data(), setup.program.size());
    prepared.programLength = setup.program.size();

    // backtrace() loads its unwinder on first use, which a signal handler must not do.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    stack_t stack{};
    stack.ss_sp = alternateStack.data();
    stack.ss_size = alternateStack.size();
    ::sigaltstack(&stack, nullptr);

    struct sigaction action
    {
    };
    action.sa_sigaction = &onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const auto& [number, name] : kFatalSignals)
        ::sigaction(number, &action, nullptr);
    std::set_terminate(&onTerminate);
    return true;
}

} // namespace qvx
