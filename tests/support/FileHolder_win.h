// Windows only: another process that holds a file open (for reading and writing) with a chosen sharing,
// for as long as this object lives. Runs qvx_hold_file, which lies beside the test program.
#pragma once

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
    // Lets the other process close the file and end, and waits for that.
    ~FileHolder();
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    bool holding() const { return m_holding; }

private:
    void* m_process = nullptr;
    void* m_input = nullptr; // closing it tells the process to end
    bool m_holding = false;
};

} // namespace qvx::test
