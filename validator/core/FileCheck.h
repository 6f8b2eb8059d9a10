// Reads one open file from its first to its last byte as the scan does: past the blocks that fail,
// with the time each block takes, and says what it found wrong.
#pragma once

#include "validator/core/ContentCheck.h"
#include "validator/core/ContentFeeder.h"
#include "validator/core/DeviceReads.h"
#include "validator/core/FileReader.h"
#include "validator/core/ReadRateLimit.h"
#include "validator/core/ScanFinding.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qvx {

// A file is given up once its read errors have gone on, with no block read in between, for this
// many bytes or this long: a dead device must not hold the scan for hours, one file at a time.
inline constexpr std::int64_t GiveUpAfterBadBytes = std::int64_t{64} * 1024 * 1024;
inline constexpr std::chrono::seconds GiveUpAfterBadTime{30};
// A block read through the cache that fails is read again in pieces of this size (a page, the
// smallest part most devices fail on), past the cache where the file system allows it (the cache
// fails whole folios, which may hold many pages), so that the unreadable ranges are as narrow as the
// device can tell them.
inline constexpr std::size_t NarrowingPiece = 4096;

struct FileCheckSettings
{
    // A block that takes longer marks the file with one slow-read warning (for its slowest block).
    std::chrono::milliseconds slowReadThreshold{1000};
    // Set when the scan is to end: reading stops after the current block.
    const std::atomic<bool>* stop = nullptr;
    // Bytes read, added to as they are read (read bytes only, never those skipped).
    std::atomic<std::int64_t>* bytesRead = nullptr;
    // The reads of the other readers on the device: a block is timed for what it took the device
    // itself, and no block is read while the device stalls. None: each block is timed alone.
    DeviceReads* device = nullptr;
    // Shared by the scan's readers to keep to a rate of reading; none without a limit.
    ReadRateLimit* rateLimit = nullptr;
};

struct FileCheckResult
{
    // Every byte was read to the end of the file, without an error (not even one that a second
    // try got past) and without a stop.
    bool readWhole = false;
    // A failure was found (reading failed or the file changed).
    bool failed = false;
};

class FileCheck
{
public:
    FileCheck(FileReader& reader, std::span<std::byte> block, const FileCheckSettings& settings)
        : m_reader(reader), m_block(block), m_settings(settings)
    {
    }

    // Reads the file open in the reader to its end and appends to found what went wrong, failures
    // first. content, when given, sees every byte in order up to the first error; a file of several
    // blocks read past the cache is given to it on a thread of its own, while the next block is read
    // (every call to content is done when this returns).
    FileCheckResult read(const std::filesystem::path& file, ContentReader* content,
                         std::vector<ScanFinding>& found);

private:
    using Clock = std::chrono::steady_clock;

    // Reads block after block until the end of the file, an error that ends the reading, a file
    // given up or a stop.
    void readToEnd();
    // Gives the block read to the content, unless an error came before it.
    void takeBlock(std::span<const std::byte> got);
    // After the block at the offset failed: records what of it is unreadable and moves past it.
    // False when the reading ends there.
    bool passFailedBlock();
    // Reads the failed block again piece by piece, so that only the pieces that fail are lost.
    void narrowFailedBlock(std::int64_t blockEnd);
    // Once read to the end: how the file is now, reading on should it have grown past an end
    // that was taken from its size at the open.
    std::optional<FileIdentity> confirmEnd();

    // The findings, each when it applies.
    void addFailure(const std::filesystem::path& file, std::vector<ScanFinding>& found);
    void addChange(const std::filesystem::path& file, const std::optional<FileIdentity>& now,
                   std::vector<ScanFinding>& found);
    void addSlowRead(const std::filesystem::path& file, std::vector<ScanFinding>& found) const;

    // Reads the next block (or, piece, the piece at offset) and keeps the slowest time.
    std::int64_t timedRead(std::span<std::byte> part, std::int64_t offset, bool piece = false);
    void addUnreadable(std::int64_t offset, std::int64_t length);
    void countBad(std::int64_t bytes);
    bool stopRequested() const { return m_settings.stop && m_settings.stop->load(std::memory_order_relaxed); }
    void countRead(std::int64_t bytes);
    // Where the block after this one is read while content takes this one.
    std::span<std::byte> otherBlock(std::span<std::byte> block);

    FileReader& m_reader;
    std::span<std::byte> m_block;
    const FileCheckSettings& m_settings;
    // Made when first needed: the second block and the thread that gives blocks to the content.
    std::optional<ReadBuffer> m_spare;
    std::unique_ptr<ContentFeeder> m_feeder;

    // Of the file being read.
    struct Progress
    {
        ContentReader* content = nullptr;
        bool handOver = false;        // the content takes its blocks on the feeder's thread
        std::span<std::byte> block{}; // where the next block is read
        std::int64_t offset = 0;
        bool atEnd = false;
        bool abandoned = false;
        bool failed = false;
        int stopError = 0;      // an error other than the device's: reading cannot go on
        int firstReadError = 0; // the device's first error
        std::int64_t badBytes = 0;
        Clock::time_point badSince{};
    };
    Progress m_file;
    std::vector<ByteRange> m_unreadable;
    Clock::duration m_slowest{};
    std::int64_t m_slowestAt = -1;
};

// The failure of the file or folder at where for a system error code: the reason the code stands
// for, the code and the system's own text for it.
ScanFinding systemFailure(std::filesystem::path where, int error);

} // namespace qvx
