// A real child process crashes with the handler installed: its report names the program, the version,
// the reason and a stack, and the next collection moves it out of the pending folder exactly once.
// Covers common/crash/CrashReport_posix.cpp (CrashReport_win.cpp on Windows),
// common/crash/CrashReportFolder.cpp.
#include "common/crash/CrashReport.h"
#include "tests/support/ScratchFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#ifdef _WIN32
#include "tests/support/WindowsTestSupport.h"

#include <windows.h>
#else
#include <climits>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using qvx::test::ScratchFolder;

namespace {

// The end of one child run: whether it ended the way the test expects for its kind of crash, and
// an account of how it ended, printed when the assertion fails.
struct ChildEnd
{
    bool crashed = false;
    std::string how;
};

#ifdef _WIN32
// Runs crash_child from the folder of this test executable, passing the report folder and "throw"
// when throwing, and waits without limit. Only an access-violation exit code counts for the plain
// crash, and only exit code 3 for the throwing one.
ChildEnd runCrashChild(const fs::path& folder, bool throwing = false)
{
    const fs::path program = windows_test::besideThisProgram("crash_child.exe");
    std::wstring commandLine = L"\"" + program.wstring() + L"\" \"" + folder.wstring() + L"\"";
    if (throwing)
        commandLine += L" throw";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return {false, "not started"};
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // abort() ends the process with exit code 3.
    const DWORD expected = throwing ? 3 : static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION);
    return {code == expected, "exit code " + std::to_string(code)};
}
#else
// Finds its own path through /proc/self/exe and runs crash_child from the same folder. The run
// counts as a crash only when a signal ended the child: SIGSEGV, or SIGABRT when throwing. A
// normal exit never counts, including 127 when execl failed.
ChildEnd runCrashChild(const fs::path& folder, bool throwing = false)
{
    char self[PATH_MAX] = {};
    // readlink does not add a terminator, so one byte is kept free, and the returned length, not a
    // search for a NUL, sizes the path.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {false, "own path unknown"};
    const std::string program =
        (fs::path(std::string(self, static_cast<std::size_t>(length))).parent_path() / "crash_child")
            .native();
    const pid_t child = fork();
    if (child == 0) {
        // When throwing is false, the third argument is already the null pointer that ends the
        // argument list.
        execl(program.c_str(), program.c_str(), folder.c_str(),
              throwing ? "throw" : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
        // _exit keeps the forked copy from running the parent's exit handlers; 127 marks a child
        // program that could not be started.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return {WTERMSIG(status) == (throwing ? SIGABRT : SIGSEGV),
                "signal " + std::to_string(WTERMSIG(status))};
    return {false, "exit status " + std::to_string(WEXITSTATUS(status))};
}
#endif

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(CrashReport, CrashingChildLeavesAReportThatIsCollectedOnce)
{
    ScratchFolder scratch;
    const fs::path folder = scratch.path() / "crash reports";
    const ChildEnd end = runCrashChild(folder);
    ASSERT_TRUE(end.crashed) << end.how;

    // The report is expected to have been moved out of the "new" subfolder into the folder itself,
    // keeping its file name; the next two checks cover both sides of that move.
    const std::vector<fs::path> reports = qvx::collectNewCrashReports(folder);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().parent_path(), folder);
    EXPECT_FALSE(fs::exists(folder / "new" / reports.front().filename()));
    const std::string report = readAll(reports.front());
    EXPECT_NE(report.find("Program: crash_child"), std::string::npos) << report;
    EXPECT_NE(report.find("Version: 9.8.7.6"), std::string::npos) << report;
#ifdef _WIN32
    EXPECT_NE(report.find("Reason: exception 0xC0000005"), std::string::npos) << report;
#else
    EXPECT_NE(report.find("Reason: signal 11 (SIGSEGV)"), std::string::npos) << report;
#endif
    // The stack names the program's own file among its frames.
    const std::size_t stack = report.find("Stack:");
    ASSERT_NE(stack, std::string::npos) << report;
    EXPECT_NE(report.find("crash_child", stack), std::string::npos) << report;

    // Announced once: the next start finds nothing new.
    EXPECT_TRUE(qvx::collectNewCrashReports(folder).empty());
    // The report was moved, not deleted: a second collection finds nothing, yet the file is still
    // there.
    EXPECT_TRUE(fs::exists(reports.front()));
}

TEST(CrashReport, UncaughtExceptionIsNamedInTheReport)
{
    ScratchFolder scratch;
    const fs::path folder = scratch.path() / "reports";
    const ChildEnd end = runCrashChild(folder, true);
    ASSERT_TRUE(end.crashed) << end.how;
    const std::vector<fs::path> reports = qvx::collectNewCrashReports(folder);
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = readAll(reports.front());
#ifdef _WIN32
    EXPECT_NE(report.find("Reason: abort() called"), std::string::npos) << report;
#else
    EXPECT_NE(report.find("Reason: signal 6 (SIGABRT)"), std::string::npos) << report;
#endif
    EXPECT_NE(report.find("Uncaught exception: disk on fire"), std::string::npos) << report;
}

// A regular file stands where a parent folder is needed, so the report folder cannot be made.
// Installing must then fail, and collecting from that path must give an empty list rather than an
// error.
TEST(CrashReport, FolderThatCannotBeMadeInstallsNothing)
{
    ScratchFolder scratch;
    const fs::path blocker = scratch.path() / "a file";
    std::ofstream(blocker) << "not a folder";
    EXPECT_FALSE(qvx::installCrashHandler({"test", "1", blocker / "reports"}));
    EXPECT_TRUE(qvx::collectNewCrashReports(blocker / "reports").empty());
}
