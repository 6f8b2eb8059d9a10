// Windows only: a program that another process holds open.
#include "tests/support/FileHolder_win.h"
#include "tests/support/ScratchFolder.h"
#include "tests/updater/core/PeTestImage.h"

#include <gtest/gtest.h>

using wrenlift::readPeFileVersion;
using namespace pe_test;
using qvx::test::FileHolder;

namespace {

TEST(PeVersionReaderWindows, fileHeldByAnotherProcess)
{
    const qvx::test::ScratchFolder dir;
    const std::filesystem::path program = dir.path() / "setup.exe";
    writeFile(program, fixture("two-translations.exe"));

    {
        // An installer still being written by a download without sharing cannot be read yet.
        const FileHolder holder(program, FileHolder::Sharing::None);
        ASSERT_TRUE(holder.holding());
        EXPECT_EQ(readPeFileVersion(program), "");
    }
    {
        const FileHolder holder(program, FileHolder::Sharing::ReadWrite);
        ASSERT_TRUE(holder.holding());
        EXPECT_EQ(readPeFileVersion(program), "1.2.3.4");
    }
}

} // namespace
