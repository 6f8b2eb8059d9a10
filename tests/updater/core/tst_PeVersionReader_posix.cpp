// POSIX only: links that lead nowhere readable give no version.
#include "tests/support/ScratchFolder.h"
#include "updater/core/PeVersionReader.h"

#include <gtest/gtest.h>

using wrenlift::readPeFileVersion;

namespace {

TEST(PeVersionReaderPosix, linksThatCannotBeRead)
{
    const qvx::test::ScratchFolder dir;
    const std::filesystem::path& base = dir.path();
    std::filesystem::create_symlink(base / "nowhere.exe", base / "dangling.exe");
    std::filesystem::create_symlink("/proc/self/mem", base / "mem.exe"); // opens, but reads fail

    for (const char* name : {"dangling.exe", "mem.exe"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readPeFileVersion(base / name), "");
    }
}

} // namespace
