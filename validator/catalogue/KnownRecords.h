// The records a catalogue held when its scan began, packed for the readers: one array of fixed-size
// entries sorted by a 96-bit hash of the path, which stands for the path (no path is held in memory;
// two paths of one tree sharing it are beyond any real chance), and of the content hash the half
// that a comparison needs. The keys are spread evenly: a small index of where each range of keys
// starts (half a byte a record) leads a lookup to the few records, side by side, that can hold it.
// 40 bytes and one byte of state a file. A file found unchanged leaves its new verification time
// in its record, to be written with the others in one pass over the database.
#pragma once

#include "validator/catalogue/CatalogueStore.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace qvx {

class KnownRecords
{
public:
    static constexpr std::size_t None = static_cast<std::size_t>(-1);

    // The path's hash: the key the records are sorted by, and a check of 31 more bits.
    struct PathHash
    {
        std::uint64_t key = 0;
        std::uint32_t check = 0;
    };

    // What a reader compares a file with.
    struct Record
    {
        std::uint64_t key = 0;
        std::uint32_t check : 31 = 0;
        // A completed scan before this one did not find the file.
        std::uint32_t wasGone : 1 = 0;
        std::uint32_t verifiedAt = 0; // seconds since the Unix epoch (to 2106)
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::uint64_t content = 0; // ContentHash::low
    };

    // Room for so many records.
    void reserve(std::size_t records);
    // Adds a record (paths are unique, as the database keeps them); only before seal().
    void add(const CatalogueRecord& record);
    // Sorts the records; afterwards they are read-only and find() may be called from any thread.
    void seal();

    std::size_t size() const { return m_records.size(); }
    // The record's index, or None. pathHash: hashOf(path).
    std::size_t find(const PathHash& pathHash) const;
    std::size_t find(std::string_view path) const { return find(hashOf(path)); }

    // A lookup costs a miss or two of the processor's cache, which a reader hides behind its reading
    // of the file: the records that can hold the key are fetched when the file is opened.
    void prefetch(const PathHash& pathHash) const;
    const Record& at(std::size_t index) const { return m_records[index]; }
    // The content hash as the records compare it.
    static std::uint64_t contentOf(const ContentHash& hash) { return hash.low; }

    // The record was met by the scan (any thread).
    void markSeen(std::size_t index) const { m_state[index].fetch_or(Seen, std::memory_order_relaxed); }
    bool seen(std::size_t index) const { return (state(index) & Seen) != 0; }
    // Its file was read whole by the scan (any thread); it was met, too.
    void markReadWhole(std::size_t index) const
    {
        m_state[index].fetch_or(Seen | ReadWhole, std::memory_order_relaxed);
    }
    bool readWhole(std::size_t index) const { return (state(index) & ReadWhole) != 0; }

    // Its file was read whole and found as recorded at time (seconds since the Unix epoch): the
    // record's new verification waits to be written (any thread; once per record and scan).
    void markVerified(std::size_t index, std::int64_t time) const;
    // The new verification time of the record at index while it waits to be written, or -1; take:
    // and it no longer waits (the one thread that writes them).
    std::int64_t verifiedDue(std::size_t index, bool take) const;
    // The record's verification time: the recorded one, or the new one once its file was verified.
    std::int64_t verifiedAt(std::size_t index) const;
    // Some record's new verification waits to be written.
    bool anyVerifiedDue() const;

    static PathHash hashOf(std::string_view path);

private:
    static constexpr std::uint8_t Seen = 1;
    static constexpr std::uint8_t ReadWhole = 2;
    static constexpr std::uint8_t VerifiedDue = 4;

    std::uint8_t state(std::size_t index) const { return m_state[index].load(std::memory_order_relaxed); }
    // The records whose keys start with the key's first m_indexBits bits: [first, end).
    std::pair<std::size_t, std::size_t> range(std::uint64_t key) const;

    std::vector<Record> m_records;
    // Where the records of each range of keys start, and one more entry for the end: a range holds
    // 4 to 8 records on average.
    std::vector<std::uint32_t> m_index;
    unsigned m_indexBits = 0;
    std::unique_ptr<std::atomic<std::uint8_t>[]> m_state;
};

} // namespace qvx
