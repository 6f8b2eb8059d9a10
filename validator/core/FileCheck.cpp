// Reading one file past its bad blocks.
#include "validator/core/FileCheck.h"

#include <algorithm>

namespace qvx {

std::int64_t FileCheck::timedRead(std::span<std::byte> part, std::int64_t offset, bool piece)
{
    // The wait for its turn is not the read's time. What the file holds past its listed size is
    // paid for after the read.
    const std::int64_t expected =
        std::min(static_cast<std::int64_t>(part.size()), std::max<std::int64_t>(m_reader.size() - offset, 0));
    if (m_settings.rateLimit)
        m_settings.rateLimit->take(expected, m_settings.stop);
    const Clock::time_point started = Clock::now();
    const std::int64_t count = piece ? m_reader.readPiece(part, offset) : m_reader.read(part);
    if (m_settings.rateLimit && count > expected)
        m_settings.rateLimit->owe(count - expected);
    const Clock::duration took = Clock::now() - started;
    if (took > m_settings.slowReadThreshold && took > m_slowest) {
        m_slowest = took;
        m_slowestAt = offset;
    }
    return count;
}

void FileCheck::countRead(std::int64_t bytes)
{
    if (m_settings.bytesRead)
        m_settings.bytesRead->fetch_add(bytes, std::memory_order_relaxed);
}

void FileCheck::addUnreadable(std::int64_t offset, std::int64_t length)
{
    // A part that reaches past the size the file had when opened ends there; a file that has
    // no size worth the name (0, as some system files show) keeps what failed.
    const std::int64_t size = m_reader.size();
    if (size > offset)
        length = std::min(length, size - offset);
    if (!m_unreadable.empty() && m_unreadable.back().offset + m_unreadable.back().length == offset)
        m_unreadable.back().length += length;
    else
        m_unreadable.push_back({offset, length});
}

std::span<std::byte> FileCheck::otherBlock(std::span<std::byte> block)
{
    if (!m_spare)
        m_spare.emplace(m_block.size());
    return block.data() == m_block.data() ? m_spare->bytes() : m_block;
}

FileCheckResult FileCheck::read(const std::filesystem::path& file, ContentReader* content,
                                std::vector<ScanFinding>& found)
{
    m_unreadable.clear();
    m_slowest = {};
    m_slowestAt = -1;
    const auto blockSize = static_cast<std::int64_t>(m_block.size());
    std::int64_t offset = 0;
    bool atEnd = false;
    bool abandoned = false;
    int stopError = 0;      // an error other than the device's: reading cannot go on
    int firstReadError = 0; // the device's first error
    std::int64_t badBytes = 0;
    Clock::time_point badSince;

    // Through the cache a block comes at the speed of a copy, which handing it over would cost more
    // than it saves; and a file of one block has nothing to read meanwhile.
    const bool handOver = content && m_reader.readsDirect() && m_reader.size() > blockSize;
    if (handOver && !m_feeder)
        m_feeder = std::make_unique<ContentFeeder>();
    struct Settle
    {
        ContentFeeder* feeder;
        ~Settle()
        {
            if (feeder)
                feeder->wait();
        }
    } settle{handOver ? m_feeder.get() : nullptr};
    std::span<std::byte> block = m_block;

    while (!atEnd) {
        const std::int64_t count = timedRead(block, offset);
        if (count >= 0) {
            countRead(count);
            // The content is seen in order up to the first error, never past it: the pieces read
            // again after an error are not given to it.
            if (content && firstReadError == 0) {
                const std::span<const std::byte> got = block.first(static_cast<std::size_t>(count));
                if (handOver) {
                    m_feeder->feed(*content, got);
                    block = otherBlock(block);
                } else {
                    content->add(got);
                }
            }
            offset += count;
            badBytes = 0;
            // A short count is the end only where a read met it: an error may follow a part of a block.
            if (m_reader.atEnd())
                atEnd = true;
        } else {
            // Nothing more goes to the content, and what follows reads into either block.
            if (handOver)
                m_feeder->finish();
            const int error = m_reader.lastError();
            if (reasonForError(error) != FindingReason::IoError) {
                stopError = error;
                break;
            }
            if (firstReadError == 0)
                firstReadError = error;
            if (badBytes == 0)
                badSince = Clock::now();
            const std::int64_t blockEnd = offset + blockSize;
            if (m_reader.readsDirect()) {
                // Each block is one request to the device, which has failed as a whole: going over
                // it again in pieces would ask a failing disk for many more slow retries.
                addUnreadable(offset, blockSize);
                badBytes += blockSize;
            } else {
                for (std::int64_t piece = offset; piece < blockEnd && !atEnd; piece += NarrowingPiece) {
                    const std::int64_t got = timedRead(m_block.first(NarrowingPiece), piece, true);
                    if (got >= 0) {
                        countRead(got);
                        badBytes = 0;
                        if (got < static_cast<std::int64_t>(NarrowingPiece)) {
                            atEnd = true;
                            offset = piece + got;
                        }
                    } else if (reasonForError(m_reader.lastError()) == FindingReason::IoError) {
                        if (badBytes == 0)
                            badSince = Clock::now();
                        addUnreadable(piece, static_cast<std::int64_t>(NarrowingPiece));
                        badBytes += static_cast<std::int64_t>(NarrowingPiece);
                    } else {
                        stopError = m_reader.lastError();
                        break;
                    }
                    if (stopRequested())
                        break;
                }
                if (stopError != 0)
                    break;
            }
            if (atEnd)
                break;
            offset = blockEnd;
            if (!m_reader.seek(offset)) {
                stopError = m_reader.lastError();
                break;
            }
            if (badBytes >= GiveUpAfterBadBytes ||
                (badBytes > 0 && Clock::now() - badSince >= GiveUpAfterBadTime)) {
                abandoned = true;
                break;
            }
        }
        if (!atEnd && stopRequested())
            break;
    }

    if (handOver)
        m_feeder->finish();

    FileCheckResult result;
    if (!m_unreadable.empty()) {
        ScanFinding failure{file, FindingReason::IoError};
        failure.systemError = firstReadError;
        failure.systemText = systemErrorText(firstReadError);
        failure.offset = m_unreadable.front().offset;
        failure.unreadable = m_unreadable;
        // An error of another kind after the bad blocks ends the reading as well.
        failure.abandoned = abandoned || stopError != 0;
        found.push_back(std::move(failure));
        result.failed = true;
    } else if (stopError != 0) {
        ScanFinding failure{file, reasonForError(stopError)};
        failure.systemError = stopError;
        failure.systemText = systemErrorText(stopError);
        failure.offset = offset;
        found.push_back(std::move(failure));
        result.failed = true;
    }

    const std::optional<FileIdentity>& opened = m_reader.openedIdentity();
    if (atEnd && opened) {
        // One call per file tells a file written to while it was read (its modification time
        // moved) from one that is merely shorter than it said (a size that the file system
        // corrected when the data ran out).
        const std::optional<FileIdentity> now = m_reader.identity();
        if (now && now->modifiedNs != opened->modifiedNs) {
            if (!result.failed) {
                ScanFinding changed{file, FindingReason::ChangedDuringScan};
                changed.listedSize = opened->size;
                changed.deliveredSize = offset;
                found.push_back(std::move(changed));
                result.failed = true;
            }
        } else if (!result.failed && offset < opened->size) {
            // After read errors where the file ends is no news: its failure says more.
            ScanFinding shorter{file, FindingReason::ShorterThanListed};
            shorter.listedSize = opened->size;
            shorter.deliveredSize = offset;
            found.push_back(std::move(shorter));
        }
    }
    if (m_slowestAt >= 0) {
        ScanFinding slow{file, FindingReason::SlowRead};
        slow.offset = m_slowestAt;
        slow.duration = std::chrono::duration_cast<std::chrono::milliseconds>(m_slowest);
        found.push_back(std::move(slow));
    }
    result.readWhole = atEnd && !result.failed && firstReadError == 0;
    return result;
}

} // namespace qvx
