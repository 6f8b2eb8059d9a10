// Windows only: another process that holds a file open (for reading and writing) with a chosen sharing,
// for as long as this object lives. Runs qvx_hold_file, which lies beside the test program.
#pragma once

#include "tests/support/HoldingChild_win.h"

#include <filesystem>

namespace qvx::test {

class FileHolder
{
public:
    enum class Sharing
    {
        None,
        Read,
        ReadWrite,
    };

    // Returns once the other process holds the file, or failed to open it (see holding()).
    FileHolder(const std::filesystem::path& file, Sharing sharing);
    // Going, it lets the other process close the file and end, and waits for that.

    bool holding() const { return m_child.holding(); }

private:
    HoldingChild m_child;
};

} // namespace qvx::test
