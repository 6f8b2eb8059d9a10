// Reads one existing file read-only, block by block, into a buffer the caller owns: from the device
// itself where the file system allows it, or through the system's cache.
#pragma once

#include "validator/core/ContentCheck.h"
#include "validator/core/ScanFinding.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvx {

// Block of a read through the system's cache.
inline constexpr std::size_t BlockSize = 16384;
// Block of a read from the device: each block is one request to the device, so it must be large to
// keep the device's speed. Measured on a virtual disk: 1 MiB read large files fastest, also with one reader.
inline constexpr std::size_t DeviceBlockSize = 1024 * 1024;
// Alignment of buffers, offsets and lengths of device reads: a multiple of every logical block
// size in common use (512 and 4096 bytes).
inline constexpr std::size_t DeviceAlignment = 4096;

enum class ReadMode
{
    // Through the system's cache: what is cached is not read from the device again.
    Cached,
    // From the device, past the cache. Where the file system refuses that, the file is read
    // through the cache and its cached pages are dropped afterwards (readPastCache() tells).
    Device,
};

inline std::size_t blockSizeFor(ReadMode mode)
{
    return mode == ReadMode::Device ? DeviceBlockSize : BlockSize;
}

// What open() makes sure of before it reads.
enum class OpenCheck
{
    // Anything but a regular file is refused, and the size is taken.
    Verify,
    // The folder's listing has just shown a regular file here. Where checking costs one more
    // system call per file (POSIX, cached reads), it is left out and the size is unknown (-1).
    // Should the file have been swapped for something else meanwhile, the open never blocks
    // (O_NONBLOCK), a folder fails at its first read, and anything else that is not a regular
    // file fails once it has given a few blocks (the check is made then, when a file turns out
    // to be large).
    Listed,
};

// A block buffer aligned for device reads; one per reader, reused for every file.
class ReadBuffer
{
public:
    explicit ReadBuffer(std::size_t size);
    std::span<std::byte> bytes() { return {m_data.get(), m_size}; }

private:
    struct Release
    {
        void operator()(std::byte* data) const;
    };
    std::unique_ptr<std::byte[], Release> m_data;
    std::size_t m_size;
};

class FolderHandle;

class FileReader
{
public:
    explicit FileReader(ReadMode mode = ReadMode::Cached) : m_mode(mode) {}
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    ReadMode mode() const { return m_mode; }
    std::size_t blockSize() const { return blockSizeFor(m_mode); }

    // Opens an existing regular file for reading only, sharing read and write with other
    // programs; never creates anything. False when it cannot be opened.
    bool open(const std::filesystem::path& file, OpenCheck check = OpenCheck::Verify);
    // The same for an entry of a folder held open, by its name: its path's length does not matter.
    bool open(const FolderHandle& folder, const std::filesystem::path::string_type& name,
              OpenCheck check = OpenCheck::Verify);

    // Size in bytes of the open file, taken when it was opened; -1 when not taken (Listed).
    std::int64_t size() const { return m_size; }
    // Size and modification time of the file when it was opened; nothing when they were not
    // taken (Listed, cached reads).
    const std::optional<FileIdentity>& openedIdentity() const { return m_opened; }

    // Fills the block (blockSize() bytes; for device reads from a ReadBuffer) from the current
    // position, reading on after a short count until a read returns 0 (the end of the file, then
    // atEnd()) or fails. -1 when the system reports a read error; an error met after part of the
    // block was read leaves that part to this call and is given by the next one.
    // POSIX: once the bytes read reach the size taken at the open, that is the end too, without
    // the read that would return 0 (endTakenFromSize()). A read error cannot hide there: a count
    // falls short of the size before an error, never at it.
    std::int64_t read(std::span<std::byte> block);
    // The last read() met the end of the file.
    bool atEnd() const { return m_atEnd; }
    // The end met was the size the file had when opened, not a read that returned 0. Should the
    // file be longer now (identity() tells), readOn() goes on to its real end.
    bool endTakenFromSize() const { return m_endFromSize; }
    // After an end taken from the size: the next read() reads on from there until a read returns 0.
    void readOn()
    {
        m_sizeEnds = false;
        m_endFromSize = false;
        m_atEnd = false;
    }

    // Reads the piece of the file at offset (a multiple of DeviceAlignment, into memory aligned for
    // device reads) past the cache where the file system allows it, else through it: what the device
    // really refuses is no wider than that piece, where the cache fails whole folios. The count,
    // short at the end of the file; -1 with lastError() when it cannot be read. The position for the
    // next read() is then undefined: seek() first.
    std::int64_t readPiece(std::span<std::byte> piece, std::int64_t offset);

    // Moves on to offset, from where the next read() reads: past a part that failed. For reads
    // past the cache (readsDirect()) it must be a multiple of DeviceAlignment.
    bool seek(std::int64_t offset);

    // True while the open file is read from the device, past the cache.
    bool readsDirect() const { return m_direct; }

    // False while the open file is read through the cache although device reads were asked for:
    // its file system refuses direct reads.
    bool readPastCache() const { return m_mode == ReadMode::Cached || !m_cacheOnly; }

    // Closes the file; false when the system reports that closing failed.
    bool close();

    // Size and modification time of the open file, asked of the system now; nothing when it fails.
    std::optional<FileIdentity> identity() const;

    // The system's error code (errno, GetLastError) of the last open, read or close that failed.
    int lastError() const { return m_error; }

private:
    void readThroughCache();
    // POSIX: direct reads into block from filled on; false (with the error) when nothing was read.
    bool readDirect(std::span<std::byte> block, std::size_t& filled);
    // POSIX: at the size taken at the open, the end is reached; sets atEnd() so.
    bool reachedSize();
    // POSIX: opens name relative to the folder's descriptor (AT_FDCWD for a path).
    bool openAt(std::intptr_t folder, const std::filesystem::path::value_type* name, OpenCheck check);

    ReadMode m_mode;
    // A POSIX descriptor or a Win32 HANDLE; -1 is the invalid value of both.
    std::intptr_t m_handle = -1;
    std::int64_t m_size = 0;
    std::optional<FileIdentity> m_opened;
    std::size_t m_fullBlocks = 0; // full blocks read, counted while the size is unknown
    bool m_direct = false;        // the open file bypasses the cache
    bool m_cacheOnly = false;     // device reads were refused for the open file
    bool m_readAny = false;       // a read has been made since the open
    bool m_atEnd = false;         // the last read met the end of the file
    bool m_dropCache = false;     // the end of the file was read through the cache: drop it at close
    int m_pendingError = 0;       // an error met after part of a block, for the next read
    bool m_piecesCached = false;  // pieces cannot be read past the cache (refused, or FUSE)
    std::int64_t m_position = 0;  // where the next read starts
    bool m_sizeEnds = false;      // reaching m_size is the end (the size was taken at the open)
    bool m_endFromSize = false;   // the last read() ended at m_size
    int m_error = 0;
    // POSIX: what each mount's file system means for direct reads, asked once per mount.
    struct MountPlace
    {
        std::uint64_t mount = 0;
        std::uint64_t device = 0;
        bool fuse = false;
        bool readOnly = false;
    };
    std::vector<MountPlace> m_places;
    // POSIX: the place of the open file, on the mount and device that statx gave (known), else
    // asked of the system for this file alone.
    MountPlace placeOf(std::uint64_t mount, std::uint64_t device, bool known);
};

// The finding's reason for a system error code met while opening or reading a file.
FindingReason reasonForError(int error);
// The system's own text for an error code, in UTF-8.
std::string systemErrorText(int error);

} // namespace qvx
