// POSIX file reading: open(2) read-only and read(2) straight into the caller's block.
#include "FileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvx {

namespace {

// Files of this many blocks and more are read with the kernel's read-ahead for sequential reading.
constexpr std::size_t SequentialHintBlocks = 8;

void adviseSequential(int fd)
{
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

} // namespace

FileReader::~FileReader()
{
    close();
}

bool FileReader::open(const std::filesystem::path& file, OpenCheck check)
{
    close();
    // O_NONBLOCK: should a FIFO take a file's place after listing, opening it must not hang.
    // It has no effect on the regular files that are read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    if (check == OpenCheck::Listed) {
        m_handle = fd;
        m_size = -1;
        return true;
    }
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    m_handle = fd;
    m_size = info.st_size;
    if (m_size >= static_cast<std::int64_t>(SequentialHintBlocks * BlockSize))
        adviseSequential(fd);
    return true;
}

std::int64_t FileReader::read(std::span<std::byte, BlockSize> block)
{
    if (m_handle < 0)
        return -1;
    const int fd = static_cast<int>(m_handle);
    std::size_t filled = 0;
    while (filled < block.size()) {
        const ssize_t count = ::read(fd, block.data() + filled, block.size() - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    // Without the size, a file is known to be large once that much of it has been read. Only
    // then is the one system call that confirms a regular file worth its cost: a device that took
    // the file's place after listing would never end, so it fails here instead of being read on.
    if (m_size < 0 && filled == block.size() && ++m_fullBlocks == SequentialHintBlocks) {
        struct stat info
        {
        };
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            return -1;
        adviseSequential(fd);
    }
    return static_cast<std::int64_t>(filled);
}

bool FileReader::close()
{
    if (m_handle < 0)
        return true;
    const int fd = static_cast<int>(m_handle);
    m_handle = -1;
    m_size = 0;
    m_fullBlocks = 0;
    return ::close(fd) == 0;
}

} // namespace qvx
