// Windows only: the mark that a running qvx holds for the installer, seen from this process and from
// another one, including one that ends without letting go of it (a crash, or ended from the task
// manager): such a mark must not keep an update waiting for ever.
#include "common/running/RunningMark.h"
#include "tests/support/WindowsTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

// A name of this test run's own, so that a program of the package running on the machine cannot
// disturb the test, nor the test an installer.
std::wstring testName(const wchar_t* what)
{
    return L"Quorvex.Test." + std::to_wstring(GetCurrentProcessId()) + L"." + what;
}

// running_mark_child holding the mark; ended by closing its input, or killed.
class MarkHolder
{
public:
    explicit MarkHolder(const std::wstring& name)
    {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childInput = nullptr;
        HANDLE childOutput = nullptr;
        HANDLE output = nullptr;
        if (!CreatePipe(&childInput, &m_input, &inheritable, 0))
            return;
        if (!CreatePipe(&output, &childOutput, &inheritable, 0)) {
            CloseHandle(childInput);
            return;
        }
        SetHandleInformation(m_input, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
        std::wstring commandLine =
            L"\"" + windows_test::besideThisProgram("running_mark_child.exe").native() + L"\" " + name;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process{};
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                           nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            m_process = process.hProcess;
        }
        CloseHandle(childInput);
        CloseHandle(childOutput);
        std::string said;
        char buffer[8];
        DWORD count = 0;
        while (m_process != nullptr && said.find('\n') == std::string::npos &&
               ReadFile(output, buffer, sizeof buffer, &count, nullptr) && count != 0)
            said.append(buffer, count);
        CloseHandle(output);
        m_holding = said == "held\n";
    }
    ~MarkHolder()
    {
        CloseHandle(m_input);
        if (m_process != nullptr) {
            WaitForSingleObject(m_process, 30000);
            CloseHandle(m_process);
        }
    }
    MarkHolder(const MarkHolder&) = delete;
    MarkHolder& operator=(const MarkHolder&) = delete;

    bool holding() const { return m_holding; }
    // Ended as the task manager ends a program: no code of its own runs any more.
    void kill()
    {
        TerminateProcess(m_process, 9);
        WaitForSingleObject(m_process, 30000);
    }

private:
    HANDLE m_input = nullptr;
    HANDLE m_process = nullptr;
    bool m_holding = false;
};

TEST(RunningMarkWin, isHeldExactlyWhileAMarkOfThatNameLives)
{
    const std::wstring name = testName(L"own");
    EXPECT_FALSE(qvx::RunningMark::isHeld(name));
    {
        const qvx::RunningMark first(name);
        ASSERT_TRUE(first.held());
        EXPECT_TRUE(qvx::RunningMark::isHeld(name));
        EXPECT_FALSE(qvx::RunningMark::isHeld(testName(L"other")));
        {
            // A second window of the program: the first one closing must not clear the mark.
            const qvx::RunningMark second(name);
            EXPECT_TRUE(second.held());
        }
        EXPECT_TRUE(qvx::RunningMark::isHeld(name));
    }
    EXPECT_FALSE(qvx::RunningMark::isHeld(name));
}

TEST(RunningMarkWin, anotherProcessHoldsItUntilItEndsEvenWhenItIsKilled)
{
    const std::wstring name = testName(L"child");
    {
        MarkHolder holder(name);
        ASSERT_TRUE(holder.holding());
        EXPECT_TRUE(qvx::RunningMark::isHeld(name));
    }
    EXPECT_FALSE(qvx::RunningMark::isHeld(name));

    MarkHolder killed(name);
    ASSERT_TRUE(killed.holding());
    killed.kill();
    EXPECT_FALSE(qvx::RunningMark::isHeld(name));
}

TEST(RunningMarkWin, theGlobalNameAloneCountsAsHeld)
{
    // What a program in another user's session leaves visible here.
    const std::wstring name = testName(L"global");
    HANDLE global = CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str());
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(qvx::RunningMark::isHeld(name));
    CloseHandle(global);
    EXPECT_FALSE(qvx::RunningMark::isHeld(name));
}

} // namespace
