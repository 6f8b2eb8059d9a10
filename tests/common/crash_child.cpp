// A program that installs the crash handler and then crashes, for tst_CrashReport.
// Usage: crash_child FOLDER [throw]; with "throw", an exception that nothing catches ends it.
#include "common/crash/CrashReport.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Kept out of line so that the report's stack has a frame of this program's own to show.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void crashHere()
{
#ifdef _WIN32
    RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
#else
    std::raise(SIGSEGV);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 5;
    if (!qvx::installCrashHandler({"crash_child", "9.8.7.6", argv[1]}))
        return 4;
    if (argc > 2 && std::strcmp(argv[2], "throw") == 0)
        throw std::runtime_error("disk on fire");
    crashHere();
    std::puts("still running");
    return 0;
}
