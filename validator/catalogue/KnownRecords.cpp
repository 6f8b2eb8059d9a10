// The records a catalogue held when its scan began.
#include "validator/catalogue/KnownRecords.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <stdexcept>
#include <xxhash.h>

namespace qvx {

static_assert(sizeof(KnownRecords::Record) == 40, "a record's size is the catalogue's memory per file");

namespace {

constexpr std::uint32_t verifiedTime(std::int64_t seconds)
{
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<std::uint32_t>::max()));
}

void prefetchAddress(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

} // namespace

KnownRecords::PathHash KnownRecords::hashOf(std::string_view path)
{
    const XXH128_hash_t hash = XXH3_128bits(path.data(), path.size());
    return {.key = hash.low64, .check = static_cast<std::uint32_t>(hash.high64) & 0x7fffffffu};
}

void KnownRecords::markVerified(std::size_t index, std::int64_t time) const
{
    // The record's own time is read by no one else once its file is read: it holds the new one until
    // the writer takes it. The flag is set after it, so that whoever sees the flag sees the time.
    std::atomic_ref(const_cast<std::uint32_t&>(m_records[index].verifiedAt))
        .store(verifiedTime(time), std::memory_order_relaxed);
    m_state[index].fetch_or(Seen | ReadWhole | VerifiedDue, std::memory_order_release);
}

std::int64_t KnownRecords::verifiedDue(std::size_t index, bool take) const
{
    const std::uint8_t was =
        take ? m_state[index].fetch_and(static_cast<std::uint8_t>(~VerifiedDue), std::memory_order_acquire)
             : m_state[index].load(std::memory_order_acquire);
    if ((was & VerifiedDue) == 0)
        return -1;
    return verifiedAt(index);
}

std::int64_t KnownRecords::verifiedAt(std::size_t index) const
{
    return std::atomic_ref(const_cast<std::uint32_t&>(m_records[index].verifiedAt))
        .load(std::memory_order_relaxed);
}

bool KnownRecords::anyVerifiedDue() const
{
    for (std::size_t i = 0; i < m_records.size(); ++i)
        if ((m_state[i].load(std::memory_order_acquire) & VerifiedDue) != 0)
            return true;
    return false;
}

void KnownRecords::reserve(std::size_t records)
{
    m_records.reserve(records);
}

void KnownRecords::add(const CatalogueRecord& record)
{
    const PathHash path = hashOf(record.path);
    m_records.push_back({.key = path.key,
                         .check = path.check,
                         .wasGone = record.goneSince != 0 ? 1u : 0u,
                         .verifiedAt = verifiedTime(record.verifiedAt),
                         .size = record.size,
                         .modifiedNs = record.modifiedNs,
                         .content = contentOf(record.hash)});
}

void KnownRecords::seal()
{
    // In place: nothing beside the records is held, however many there are.
    std::sort(m_records.begin(), m_records.end(), [](const Record& a, const Record& b) {
        return a.key < b.key || (a.key == b.key && a.check < b.check);
    });
    m_state = std::make_unique<std::atomic<std::uint8_t>[]>(m_records.size());
    if (m_records.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("more records than the catalogue's index can hold");
    // As many ranges as the power of two above an eighth of the records.
    m_indexBits = static_cast<unsigned>(std::bit_width(m_records.size() / 8));
    m_index.assign((std::size_t{1} << m_indexBits) + 1, 0);
    std::size_t at = 0;
    for (std::size_t bucket = 0; bucket + 1 < m_index.size(); ++bucket) {
        m_index[bucket] = static_cast<std::uint32_t>(at);
        while (at < m_records.size() &&
               (m_indexBits == 0 || (m_records[at].key >> (64 - m_indexBits)) == bucket))
            ++at;
    }
    m_index.back() = static_cast<std::uint32_t>(m_records.size());
}

std::pair<std::size_t, std::size_t> KnownRecords::range(std::uint64_t key) const
{
    const std::size_t bucket = m_indexBits == 0 ? 0 : static_cast<std::size_t>(key >> (64 - m_indexBits));
    return {m_index[bucket], m_index[bucket + 1]};
}

void KnownRecords::prefetch(const PathHash& pathHash) const
{
    if (m_records.empty())
        return;
    const auto [first, end] = range(pathHash.key);
    constexpr std::size_t Line = 64;
    const auto* from = reinterpret_cast<const char*>(m_records.data() + first);
    const auto* to = reinterpret_cast<const char*>(m_records.data() + end);
    // A range far longer than usual is searched with the misses it costs.
    for (int lines = 0; from < to && lines < 8; from += Line, ++lines)
        prefetchAddress(from);
}

std::size_t KnownRecords::find(const PathHash& pathHash) const
{
    if (m_records.empty())
        return None;
    const auto [first, end] = range(pathHash.key);
    // The first record of the key, then those that share it (the check tells them apart).
    const auto begin = m_records.begin();
    const auto at = std::lower_bound(
        begin + static_cast<std::ptrdiff_t>(first), begin + static_cast<std::ptrdiff_t>(end), pathHash.key,
        [](const Record& record, std::uint64_t key) { return record.key < key; });
    for (auto it = at; it != m_records.end() && it->key == pathHash.key; ++it)
        if (it->check == pathHash.check)
            return static_cast<std::size_t>(it - begin);
    return None;
}

} // namespace qvx
