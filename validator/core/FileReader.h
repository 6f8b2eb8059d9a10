// Reads one existing file read-only, block by block, into a buffer the caller owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace qvx {

inline constexpr std::size_t BlockSize = 16384;

// What open() makes sure of before it reads.
enum class OpenCheck
{
    // Anything but a regular file is refused, and the size is taken.
    Verify,
    // The folder's listing has just shown a regular file here. Where checking costs one more
    // system call per file (POSIX), it is left out and the size is unknown (-1). Should the file
    // have been swapped for something else meanwhile, the open never blocks (O_NONBLOCK), a
    // folder fails at its first read, and anything else that is not a regular file fails once
    // it has given a few blocks (the check is made then, when a file turns out to be large).
    Listed,
};

class FileReader
{
public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Opens an existing regular file for reading only, sharing read and write with other
    // programs; never creates anything. False when it cannot be opened.
    bool open(const std::filesystem::path& file, OpenCheck check = OpenCheck::Verify);

    // Size in bytes of the open file, taken when it was opened; -1 when not taken (Listed).
    std::int64_t size() const { return m_size; }

    // Fills the block from the current position; a count short of BlockSize means the end of
    // the file. -1 when the system reports a read error.
    std::int64_t read(std::span<std::byte, BlockSize> block);

    // Closes the file; false when the system reports that closing failed.
    bool close();

private:
    // A POSIX descriptor or a Win32 HANDLE; -1 is the invalid value of both.
    std::intptr_t m_handle = -1;
    std::int64_t m_size = 0;
    std::size_t m_fullBlocks = 0; // full blocks read, counted while the size is unknown
};

} // namespace qvx
