// POSIX file reading: open(2) read-only and read(2) straight into the caller's block; device reads
// with O_DIRECT.
#include "validator/core/FileReader.h"
#include "validator/core/FolderHandle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace qvx {

namespace {

// Files of this many blocks and more are read with the kernel's read-ahead for sequential reading.
constexpr std::size_t SequentialHintBlocks = 8;

void adviseSequential(int fd)
{
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

// FUSE serves direct reads, but a reader waits for them in the kernel without taking signals: a
// stalled FUSE server would then hold the program, even a kill, until it answers. Its files are
// read through the cache, whose waits a kill ends.
constexpr decltype(statfs::f_type) FuseMagic = 0x65735546;

// Whether the file system of an open file is FUSE, and whether it is mounted read-only: there a
// direct read may be served from the cache (ext4 serves the pages it holds so), which must then
// hold nothing of the file.
std::pair<bool, bool> fuseAndReadOnly(int fd)
{
    struct statfs info
    {
    };
    if (fstatfs(fd, &info) != 0)
        return {false, false};
    return {info.f_type == FuseMagic, (info.f_flags & ST_RDONLY) != 0};
}

// Drops the file's cached pages, so that what is read next comes from the device. Dirty pages stay:
// the system cannot drop them before they are written.
void dropCachedPages(int fd)
{
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

// True when the file system tells the alignment of direct reads and ours does not meet it (or it
// has none: direct reads are not supported for this file). Without the information, 4096-byte
// alignment is assumed to do, and a refusal shows as EINVAL at the first read.
bool directAlignmentRefused(const struct statx& info)
{
#ifdef STATX_DIOALIGN
    if ((info.stx_mask & STATX_DIOALIGN) == 0)
        return false;
    const std::uint32_t offset = info.stx_dio_offset_align;
    const std::uint32_t memory = info.stx_dio_mem_align;
    return offset == 0 || DeviceAlignment % offset != 0 || memory == 0 || DeviceAlignment % memory != 0;
#else
    (void)info;
    return false;
#endif
}

unsigned statxMask()
{
#ifdef STATX_DIOALIGN
    return STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_MNT_ID | STATX_DIOALIGN;
#else
    return STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_MNT_ID;
#endif
}

// A direct read that asks for more than the file holds makes some file systems (ext4) fill the
// rest of the buffer with zeros: for a file of a few KiB read in 1 MiB blocks, that zeroing cost
// four times the time of the whole scan. Only what the file holds is asked for, rounded up to the
// alignment; the count then falls short of the block at the end as before.
std::size_t directReadLength(std::size_t block, std::int64_t size, std::int64_t position)
{
    if (size < 0)
        return block;
    const auto left = static_cast<std::uint64_t>(std::max<std::int64_t>(size - position, 0));
    const std::uint64_t aligned = (left + DeviceAlignment - 1) / DeviceAlignment * DeviceAlignment;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(aligned, DeviceAlignment), block));
}

std::int64_t nanoseconds(std::int64_t seconds, std::int64_t fraction)
{
    return seconds * 1'000'000'000 + fraction;
}

} // namespace

FileReader::~FileReader()
{
    close();
}

bool FileReader::open(const std::filesystem::path& file, OpenCheck check)
{
    return openAt(AT_FDCWD, file.c_str(), check);
}

bool FileReader::open(const FolderHandle& folder, const std::filesystem::path::string_type& name,
                      OpenCheck check)
{
    return openAt(folder.descriptor(), name.c_str(), check);
}

bool FileReader::openAt(std::intptr_t folder, const char* name, OpenCheck check)
{
    close();
    const int at = static_cast<int>(folder);
    // O_NONBLOCK: should a FIFO take a file's place after listing, opening it must not hang.
    // It has no effect on the regular files that are read.
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = -1;
    if (m_mode == ReadMode::Device) {
        fd = ::openat(at, name, flags | O_DIRECT);
        m_direct = fd >= 0;
        if (fd < 0 && errno == EINVAL) { // the file system has no direct reads at all
            fd = ::openat(at, name, flags);
            m_cacheOnly = fd >= 0;
        }
    } else {
        fd = ::openat(at, name, flags);
    }
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    m_handle = fd;

    if (m_mode == ReadMode::Device) {
        // Reading from the device costs far more than this one call, which checks the kind, takes
        // the size and tells the alignment that direct reads need.
        struct statx info
        {
        };
        const bool taken = statx(fd, "", AT_EMPTY_PATH, statxMask(), &info) == 0;
        if (!taken || !S_ISREG(info.stx_mode)) {
            m_error = taken ? EISDIR : errno;
            close();
            return false;
        }
        m_size = static_cast<std::int64_t>(info.stx_size);
        m_sizeEnds = m_size > 0;
        m_opened = FileIdentity{m_size, nanoseconds(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec),
                                nanoseconds(info.stx_ctime.tv_sec, info.stx_ctime.tv_nsec)};
        const MountPlace place =
            m_direct ? placeOf(info.stx_mnt_id, makedev(info.stx_dev_major, info.stx_dev_minor),
                               (info.stx_mask & STATX_MNT_ID) != 0)
                     : MountPlace{};
        if (m_direct && (directAlignmentRefused(info) || place.fuse))
            readThroughCache();
        // A file read earlier must not answer from memory for the device. Where reads go past the
        // cache for certain, there is no need.
        if (m_cacheOnly || place.readOnly)
            dropCachedPages(fd);
        return true;
    }
    if (check == OpenCheck::Listed) {
        m_size = -1;
        return true;
    }
    struct stat info
    {
    };
    const bool taken = fstat(fd, &info) == 0;
    if (!taken || !S_ISREG(info.st_mode)) {
        m_error = taken ? EISDIR : errno;
        close();
        return false;
    }
    m_size = info.st_size;
    m_sizeEnds = m_size > 0;
    m_opened = FileIdentity{m_size, nanoseconds(info.st_mtim.tv_sec, info.st_mtim.tv_nsec),
                            nanoseconds(info.st_ctim.tv_sec, info.st_ctim.tv_nsec)};
    if (m_size >= static_cast<std::int64_t>(SequentialHintBlocks * BlockSize))
        adviseSequential(fd);
    return true;
}

// A scan meets few mounts, and the file system's type and flags are the same for every file of
// one: they are asked once per mount (the device beside it, should a mount's number be reused),
// not once per file.
FileReader::MountPlace FileReader::placeOf(std::uint64_t mount, std::uint64_t device, bool known)
{
    if (known) {
        for (const MountPlace& place : m_places) {
            if (place.mount == mount && place.device == device)
                return place;
        }
    }
    const auto [fuse, readOnly] = fuseAndReadOnly(static_cast<int>(m_handle));
    const MountPlace place{mount, device, fuse, readOnly};
    if (known)
        m_places.push_back(place);
    return place;
}

void FileReader::readThroughCache()
{
    const int fd = static_cast<int>(m_handle);
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_DIRECT);
    m_direct = false;
    m_cacheOnly = true;
}

// A short count is no end of the file. Where a direct read can be served from the cache (ext4
// mounted read-only serves the last pages of a file so), it returns what the cache held and leaves
// the failing rest to the next read: only a read that returns 0 is the end.
bool FileReader::readDirect(std::span<std::byte> block, std::size_t& filled)
{
    const int fd = static_cast<int>(m_handle);
    while (filled < block.size()) {
        const std::size_t length = directReadLength(block.size() - filled, m_size, m_position);
        const ssize_t count = ::read(fd, block.data() + filled, length);
        if (count > 0) {
            m_readAny = true;
            m_position += count;
            filled += static_cast<std::size_t>(count);
            if (reachedSize())
                return true;
            continue;
        }
        if (count == 0) {
            m_atEnd = true;
            return true;
        }
        if (errno == EINTR)
            continue;
        // Some file systems (FUSE, network) open with O_DIRECT and refuse the read itself.
        if (errno == EINVAL && !m_readAny) {
            readThroughCache();
            dropCachedPages(fd);
            return true;
        }
        // The count before ended inside a page, where the file ends (or ended): a direct read from
        // there is refused by some file systems. The rest goes through the cache, dropped at close.
        if (errno == EINVAL && m_position % static_cast<std::int64_t>(DeviceAlignment) != 0) {
            const int flags = fcntl(fd, F_GETFL);
            if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_DIRECT) == 0) {
                m_direct = false;
                m_dropCache = true;
                return true;
            }
        }
        if (filled > 0) {
            m_pendingError = errno;
            return true;
        }
        m_error = errno;
        return false;
    }
    return true;
}

bool FileReader::reachedSize()
{
    if (!m_sizeEnds || m_position != m_size)
        return false;
    m_atEnd = true;
    m_endFromSize = true;
    return true;
}

std::int64_t FileReader::read(std::span<std::byte> block)
{
    if (m_handle < 0)
        return -1;
    m_atEnd = false;
    m_endFromSize = false;
    if (m_pendingError != 0) {
        m_error = m_pendingError;
        m_pendingError = 0;
        return -1;
    }
    const int fd = static_cast<int>(m_handle);
    std::size_t filled = 0;
    if (m_direct) {
        if (!readDirect(block, filled))
            return -1;
        // Unless the rest of the file is to be read through the cache.
        if (m_direct || m_atEnd || m_pendingError != 0 || filled == block.size())
            return static_cast<std::int64_t>(filled);
    }
    m_readAny = true;
    while (filled < block.size()) {
        const ssize_t count = ::read(fd, block.data() + filled, block.size() - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return -1;
        }
        if (count == 0) {
            m_atEnd = true;
            break;
        }
        filled += static_cast<std::size_t>(count);
        m_position += count;
        if (reachedSize())
            break;
    }
    // Without the size, a file is known to be large once that much of it has been read. Only
    // then is the one system call that confirms a regular file worth its cost: a device that took
    // the file's place after listing would never end, so it fails here instead of being read on.
    if (m_size < 0 && filled == block.size() && ++m_fullBlocks == SequentialHintBlocks) {
        struct stat info
        {
        };
        const bool taken = fstat(fd, &info) == 0;
        if (!taken || !S_ISREG(info.st_mode)) {
            m_error = taken ? EISDIR : errno;
            return -1;
        }
        adviseSequential(fd);
    }
    return static_cast<std::int64_t>(filled);
}

bool FileReader::close()
{
    if (m_handle < 0)
        return true;
    const int fd = static_cast<int>(m_handle);
    // Read through the cache only because direct reads were refused: what it left there must not
    // answer the next scan in the device's place. Dirty pages stay; the system cannot drop them.
    if (m_cacheOnly || m_dropCache)
        dropCachedPages(fd);
    m_handle = -1;
    m_size = 0;
    m_opened.reset();
    m_fullBlocks = 0;
    m_direct = false;
    m_cacheOnly = false;
    m_readAny = false;
    m_atEnd = false;
    m_dropCache = false;
    m_pendingError = 0;
    m_piecesCached = false;
    m_position = 0;
    m_sizeEnds = false;
    m_endFromSize = false;
    if (::close(fd) == 0)
        return true;
    m_error = errno;
    return false;
}

std::optional<FileIdentity> FileReader::identity() const
{
    struct stat info
    {
    };
    if (m_handle < 0 || fstat(static_cast<int>(m_handle), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_size, nanoseconds(info.st_mtim.tv_sec, info.st_mtim.tv_nsec),
                        nanoseconds(info.st_ctim.tv_sec, info.st_ctim.tv_nsec)};
}

std::int64_t FileReader::readPiece(std::span<std::byte> piece, std::int64_t offset)
{
    if (m_handle < 0)
        return -1;
    const int fd = static_cast<int>(m_handle);
    const int flags = fcntl(fd, F_GETFL);
    // FUSE's direct reads wait without taking signals: there pieces go through the cache too.
    if (flags < 0 || (!m_piecesCached && (flags & O_DIRECT) == 0 && fuseAndReadOnly(fd).first))
        m_piecesCached = true;
    const bool direct =
        !m_piecesCached && (flags & O_DIRECT) == 0 && fcntl(fd, F_SETFL, flags | O_DIRECT) == 0;
    ssize_t count = -1;
    do {
        count = pread(fd, piece.data(), piece.size(), static_cast<off_t>(offset));
    } while (count < 0 && errno == EINTR);
    const int error = errno;
    if (direct)
        fcntl(fd, F_SETFL, flags);
    if (count < 0 && error == EINVAL && !m_piecesCached && (flags & O_DIRECT) == 0) {
        m_piecesCached = true; // refused past the cache: through it from now on
        return readPiece(piece, offset);
    }
    if (count < 0) {
        m_error = error;
        return -1;
    }
    return count;
}

bool FileReader::seek(std::int64_t offset)
{
    if (m_handle < 0)
        return false;
    if (lseek(static_cast<int>(m_handle), static_cast<off_t>(offset), SEEK_SET) < 0) {
        m_error = errno;
        return false;
    }
    m_position = offset;
    return true;
}

FindingReason reasonForError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return FindingReason::AccessDenied;
    case ENOENT:
        return FindingReason::Missing;
    case EIO:
        return FindingReason::IoError;
    case ENAMETOOLONG:
        return FindingReason::NameTooLong;
    case EISDIR:
    case ENOTDIR:
        return FindingReason::NotRegularFile;
    default:
        return FindingReason::OtherError;
    }
}

std::string systemErrorText(int error)
{
    char buffer[256] = {};
    // GNU strerror_r returns the text, which may or may not be in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

} // namespace qvx
