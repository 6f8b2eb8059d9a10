// The records a catalogue held when its scan began, packed for the readers: every path in one block
// of bytes and found through an open-addressing table of 64-bit path hashes, so that loading costs
// no allocation per record and a lookup touches one or two cache lines.
#pragma once

#include "validator/catalogue/CatalogueStore.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvx {

class KnownRecords
{
public:
    static constexpr std::size_t None = static_cast<std::size_t>(-1);

    // What a reader compares a file with.
    struct Record
    {
        std::uint64_t pathHash = 0;
        std::size_t pathOffset = 0;
        std::uint32_t pathLength = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        ContentHash hash;
        std::int64_t verifiedAt = 0;
        std::int64_t goneSince = 0;
    };

    // Room for so many records, of paths of about averageLength bytes.
    void reserve(std::size_t records, std::size_t averageLength);
    // Adds a record (paths are unique, as the database keeps them); only before seal().
    void add(const CatalogueRecord& record);
    // Builds the table; afterwards the records are read-only and find() may be called from any thread.
    void seal();

    std::size_t size() const { return m_records.size(); }
    // The record's index, or None. pathHash: hashOf(path).
    std::size_t find(std::string_view path, std::uint64_t pathHash) const;
    std::size_t find(std::string_view path) const { return find(path, hashOf(path)); }

    // A lookup costs two or three misses of the processor's cache, which a reader hides behind its
    // reading of the file: the table's slot is fetched when the file is opened, the record after
    // the first block; by the file's end both are at hand.
    void prefetchSlot(std::uint64_t pathHash) const;
    void prefetchRecord(std::uint64_t pathHash) const;
    const Record& at(std::size_t index) const { return m_records[index]; }
    std::string_view path(std::size_t index) const
    {
        const Record& record = m_records[index];
        return std::string_view(m_paths).substr(record.pathOffset, record.pathLength);
    }

    // The record was met by the scan (any thread).
    void markSeen(std::size_t index) const { m_state[index].fetch_or(Seen, std::memory_order_relaxed); }
    bool seen(std::size_t index) const
    {
        return (m_state[index].load(std::memory_order_relaxed) & Seen) != 0;
    }
    // Its file was read whole by the scan (any thread); it was met, too.
    void markReadWhole(std::size_t index) const
    {
        m_state[index].fetch_or(Seen | ReadWhole, std::memory_order_relaxed);
    }
    bool readWhole(std::size_t index) const
    {
        return (m_state[index].load(std::memory_order_relaxed) & ReadWhole) != 0;
    }

    static std::uint64_t hashOf(std::string_view path);

private:
    std::string m_paths;
    std::vector<Record> m_records;
    // Record index + 1 in each slot, 0 for an empty one; a power of two, at most half full.
    std::vector<std::uint32_t> m_slots;
    static constexpr std::uint8_t Seen = 1;
    static constexpr std::uint8_t ReadWhole = 2;
    std::unique_ptr<std::atomic<std::uint8_t>[]> m_state;
};

} // namespace qvx
