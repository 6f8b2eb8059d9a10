// Windows only: the mark that a running qvx holds for the installer, seen from this process and from
// another one, including one that ends without letting go of it (a crash, or ended from the task
// manager): such a mark must not keep an update waiting for ever.
// Covers common/running/RunningMark_win.cpp.
#include "common/running/RunningMark.h"
#include "tests/support/HoldingChild_win.h"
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
qvx::test::HoldingChild markHolder(const std::wstring& name)
{
    return qvx::test::HoldingChild(
        L"\"" + windows_test::besideThisProgram("running_mark_child.exe").native() + L"\" " + name);
}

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
        const auto holder = markHolder(name);
        ASSERT_TRUE(holder.holding());
        EXPECT_TRUE(qvx::RunningMark::isHeld(name));
    }
    EXPECT_FALSE(qvx::RunningMark::isHeld(name));

    auto killed = markHolder(name);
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
