// The records a catalogue held when its scan began.
#include "validator/catalogue/KnownRecords.h"

#include <algorithm>
#include <atomic>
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
}

std::size_t KnownRecords::guess(std::uint64_t key) const
{
    const double share = static_cast<double>(key) / 18446744073709551616.0; // 2^64
    return std::min(static_cast<std::size_t>(share * static_cast<double>(m_records.size())),
                    m_records.size() - 1);
}

void KnownRecords::prefetch(const PathHash& pathHash) const
{
    if (!m_records.empty())
        prefetchAddress(&m_records[guess(pathHash.key)]);
}

std::size_t KnownRecords::find(const PathHash& pathHash) const
{
    if (m_records.empty())
        return None;
    // Interpolation between the ends of the range left, a few times (the keys are even enough that
    // one or two probes find it), then halving what is left.
    std::size_t low = 0;
    std::size_t high = m_records.size(); // past the end
    std::size_t probe = guess(pathHash.key);
    for (int round = 0; round < 4 && low < high; ++round) {
        const std::uint64_t key = m_records[probe].key;
        if (key == pathHash.key) {
            // Found where the guess fell: the records that share the key (almost never more than
            // this one) lie around it.
            low = probe;
            while (low > 0 && m_records[low - 1].key == pathHash.key)
                --low;
            high = low + 1;
            break;
        }
        if (key < pathHash.key)
            low = probe + 1;
        else
            high = probe;
        if (low >= high)
            return None;
        const std::uint64_t lowKey = m_records[low].key;
        const std::uint64_t highKey = m_records[high - 1].key;
        if (pathHash.key < lowKey || pathHash.key > highKey)
            return None;
        const double share = highKey == lowKey ? 0.0
                                               : static_cast<double>(pathHash.key - lowKey) /
                                                     static_cast<double>(highKey - lowKey);
        probe =
            std::min(low + static_cast<std::size_t>(share * static_cast<double>(high - 1 - low)), high - 1);
    }
    // The first record of the key, then those that share it (the check tells them apart).
    const auto first =
        std::lower_bound(m_records.begin() + static_cast<std::ptrdiff_t>(low),
                         m_records.begin() + static_cast<std::ptrdiff_t>(high), pathHash.key,
                         [](const Record& record, std::uint64_t key) { return record.key < key; });
    for (auto it = first; it != m_records.end() && it->key == pathHash.key; ++it)
        if (it->check == pathHash.check)
            return static_cast<std::size_t>(it - m_records.begin());
    return None;
}

} // namespace qvx
