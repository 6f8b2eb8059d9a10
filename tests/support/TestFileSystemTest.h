// Linux only: the base of the GoogleTest fixtures that mount the tests' own FUSE file system. Each test
// is skipped, saying why, where such a file system cannot be mounted, and has a scratch folder to mount
// it in. A fixture that needs more calls SetUp() first and returns when IsSkipped().
#pragma once

#include "tests/support/ScratchFolder.h"
#include "tests/support/TestFileSystem.h"

#include <gtest/gtest.h>
#include <string>

namespace qvx::test {

class TestFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string reason = TestFileSystem::unavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << "no test file system: " << reason;
    }

    ScratchFolder m_dir;
};

} // namespace qvx::test
