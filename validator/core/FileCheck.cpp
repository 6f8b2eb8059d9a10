// Reading one file past its bad blocks.
#include "validator/core/FileCheck.h"

#include <algorithm>

namespace qvx {

ScanFinding systemFailure(std::filesystem::path where, int error)
{
    ScanFinding failure{std::move(where), reasonForError(error)};
    failure.systemError = error;
    failure.systemText = systemErrorText(error);
    return failure;
}

std::int64_t FileCheck::timedRead(std::span<std::byte> part, std::int64_t offset, bool piece)
{
    // The wait for its turn is not the read's time. What the file holds past its listed size is
    // paid for after the read.
    const std::int64_t expected =
        std::min(static_cast<std::int64_t>(part.size()), std::max<std::int64_t>(m_reader.size() - offset, 0));
    if (m_settings.rateLimit)
        m_settings.rateLimit->take(expected, m_settings.stop);
    ReadTimer timer(m_settings.device);
    const std::int64_t count = piece ? m_reader.readPiece(part, offset) : m_reader.read(part);
    if (m_settings.rateLimit && count > expected)
        m_settings.rateLimit->owe(count - expected);
    const Clock::duration took = timer.heldAgainstFile();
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

void FileCheck::countBad(std::int64_t bytes)
{
    if (m_file.badBytes == 0)
        m_file.badSince = Clock::now();
    m_file.badBytes += bytes;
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
    // Through the cache a block comes at the speed of a copy, which handing it over would cost more
    // than it saves; and a file of one block has nothing to read meanwhile.
    const bool handOver =
        content && m_reader.readsDirect() && m_reader.size() > static_cast<std::int64_t>(m_block.size());
    m_file = Progress{.content = content, .handOver = handOver, .block = m_block};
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

    readToEnd();
    const std::optional<FileIdentity> now = confirmEnd();
    if (handOver)
        m_feeder->finish();

    addFailure(file, found);
    addChange(file, now, found);
    addSlowRead(file, found);
    return {.readWhole = m_file.atEnd && !m_file.failed && m_file.firstReadError == 0,
            .failed = m_file.failed};
}

void FileCheck::readToEnd()
{
    while (!m_file.atEnd) {
        // A stop while the device stalls adds no read to its queue.
        if (m_settings.device && !m_settings.device->waitWhileStalled(m_settings.stop))
            break;
        const std::int64_t count = timedRead(m_file.block, m_file.offset);
        if (count >= 0) {
            countRead(count);
            takeBlock(m_file.block.first(static_cast<std::size_t>(count)));
            m_file.offset += count;
            m_file.badBytes = 0;
            // A short count is the end only where a read met it: an error may follow a part of a block.
            if (m_reader.atEnd())
                m_file.atEnd = true;
        } else if (!passFailedBlock()) {
            break;
        }
        if (!m_file.atEnd && stopRequested())
            break;
    }
}

void FileCheck::takeBlock(std::span<const std::byte> got)
{
    // The content is seen in order up to the first error, never past it: the pieces read again
    // after an error are not given to it.
    if (!m_file.content || m_file.firstReadError != 0)
        return;
    if (m_file.handOver) {
        m_feeder->feed(*m_file.content, got);
        m_file.block = otherBlock(m_file.block);
    } else {
        m_file.content->add(got);
    }
}

bool FileCheck::passFailedBlock()
{
    // Nothing more goes to the content, and what follows reads into either block.
    if (m_file.handOver)
        m_feeder->finish();
    const int error = m_reader.lastError();
    if (reasonForError(error) != FindingReason::IoError) {
        m_file.stopError = error;
        return false;
    }
    if (m_file.firstReadError == 0)
        m_file.firstReadError = error;
    const auto blockSize = static_cast<std::int64_t>(m_block.size());
    const std::int64_t blockEnd = m_file.offset + blockSize;
    if (m_reader.readsDirect()) {
        // Each block is one request to the device, which has failed as a whole: going over it
        // again in pieces would ask a failing disk for many more slow retries.
        addUnreadable(m_file.offset, blockSize);
        countBad(blockSize);
    } else {
        narrowFailedBlock(blockEnd);
        if (m_file.stopError != 0)
            return false;
    }
    if (m_file.atEnd)
        return false;
    m_file.offset = blockEnd;
    if (!m_reader.seek(m_file.offset)) {
        m_file.stopError = m_reader.lastError();
        return false;
    }
    if (m_file.badBytes >= GiveUpAfterBadBytes ||
        (m_file.badBytes > 0 && Clock::now() - m_file.badSince >= GiveUpAfterBadTime)) {
        m_file.abandoned = true;
        return false;
    }
    return true;
}

void FileCheck::narrowFailedBlock(std::int64_t blockEnd)
{
    constexpr auto pieceSize = static_cast<std::int64_t>(NarrowingPiece);
    for (std::int64_t piece = m_file.offset; piece < blockEnd && !m_file.atEnd; piece += pieceSize) {
        const std::int64_t got = timedRead(m_block.first(NarrowingPiece), piece, true);
        if (got >= 0) {
            countRead(got);
            m_file.badBytes = 0;
            if (got < pieceSize) {
                m_file.atEnd = true;
                m_file.offset = piece + got;
            }
        } else if (reasonForError(m_reader.lastError()) == FindingReason::IoError) {
            addUnreadable(piece, pieceSize);
            countBad(pieceSize);
        } else {
            m_file.stopError = m_reader.lastError();
            return;
        }
        if (stopRequested())
            return;
    }
}

std::optional<FileIdentity> FileCheck::confirmEnd()
{
    if (!m_file.atEnd || !m_reader.openedIdentity())
        return std::nullopt;
    // One call per file tells a file written to while it was read (its modification time moved)
    // from one that is merely shorter than it said (a size that the file system corrected when the
    // data ran out). Where the end was the size at the open, it also tells a file that has grown
    // since: that is read on to its real end, as a read that returns nothing would have found it.
    std::optional<FileIdentity> now = m_reader.identity();
    if (now && m_reader.endTakenFromSize() && now->size > m_file.offset) {
        m_reader.readOn();
        m_file.atEnd = false;
        readToEnd();
        now = m_file.atEnd ? m_reader.identity() : std::nullopt;
    }
    return now;
}

void FileCheck::addFailure(const std::filesystem::path& file, std::vector<ScanFinding>& found)
{
    if (!m_unreadable.empty()) {
        ScanFinding failure = systemFailure(file, m_file.firstReadError);
        failure.offset = m_unreadable.front().offset;
        failure.unreadable = m_unreadable;
        // An error of another kind after the bad blocks ends the reading as well.
        failure.abandoned = m_file.abandoned || m_file.stopError != 0;
        found.push_back(std::move(failure));
        m_file.failed = true;
    } else if (m_file.stopError != 0) {
        ScanFinding failure = systemFailure(file, m_file.stopError);
        failure.offset = m_file.offset;
        found.push_back(std::move(failure));
        m_file.failed = true;
    }
}

void FileCheck::addChange(const std::filesystem::path& file, const std::optional<FileIdentity>& now,
                          std::vector<ScanFinding>& found)
{
    const std::optional<FileIdentity>& opened = m_reader.openedIdentity();
    if (!m_file.atEnd || !opened)
        return;
    if (now && now->modifiedNs != opened->modifiedNs) {
        if (!m_file.failed) {
            ScanFinding changed{file, FindingReason::ChangedDuringScan};
            changed.listedSize = opened->size;
            changed.deliveredSize = m_file.offset;
            found.push_back(std::move(changed));
            m_file.failed = true;
        }
    } else if (!m_file.failed && m_file.offset < opened->size) {
        // After read errors where the file ends is no news: its failure says more.
        ScanFinding shorter{file, FindingReason::ShorterThanListed};
        shorter.listedSize = opened->size;
        shorter.deliveredSize = m_file.offset;
        found.push_back(std::move(shorter));
    }
}

void FileCheck::addSlowRead(const std::filesystem::path& file, std::vector<ScanFinding>& found) const
{
    if (m_slowestAt < 0)
        return;
    ScanFinding slow{file, FindingReason::SlowRead};
    slow.offset = m_slowestAt;
    slow.duration = std::chrono::duration_cast<std::chrono::milliseconds>(m_slowest);
    found.push_back(std::move(slow));
}

} // namespace qvx
