// The records a catalogue held when its scan began.
#include "validator/catalogue/KnownRecords.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <xxhash.h>

namespace qvx {

std::uint64_t KnownRecords::hashOf(std::string_view path)
{
    return XXH3_64bits(path.data(), path.size());
}

void KnownRecords::reserve(std::size_t records, std::size_t averageLength)
{
    m_records.reserve(records);
    m_paths.reserve(records * averageLength);
}

void KnownRecords::add(const CatalogueRecord& record)
{
    if (record.path.size() > UINT32_MAX)
        throw std::length_error("catalogue path too long");
    m_records.push_back({.pathHash = hashOf(record.path),
                         .pathOffset = m_paths.size(),
                         .pathLength = static_cast<std::uint32_t>(record.path.size()),
                         .size = record.size,
                         .modifiedNs = record.modifiedNs,
                         .hash = record.hash,
                         .verifiedAt = record.verifiedAt,
                         .goneSince = record.goneSince});
    m_paths += record.path;
}

void KnownRecords::seal()
{
    if (m_records.size() >= UINT32_MAX / 2)
        throw std::length_error("too many catalogue records");
    m_slots.assign(std::bit_ceil(std::max<std::size_t>(2 * m_records.size(), 16)), 0);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        std::size_t slot = static_cast<std::size_t>(m_records[i].pathHash) & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = static_cast<std::uint32_t>(i + 1);
    }
    m_state = std::make_unique<std::atomic<std::uint8_t>[]>(m_records.size());
}

namespace {

void prefetch(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

} // namespace

void KnownRecords::prefetchSlot(std::uint64_t pathHash) const
{
    if (!m_records.empty())
        prefetch(&m_slots[static_cast<std::size_t>(pathHash) & (m_slots.size() - 1)]);
}

void KnownRecords::prefetchRecord(std::uint64_t pathHash) const
{
    if (m_records.empty())
        return;
    // The first record of the slot's run is most likely the one: a run is rarely longer.
    if (const std::uint32_t entry = m_slots[static_cast<std::size_t>(pathHash) & (m_slots.size() - 1)];
        entry != 0) {
        const Record& record = m_records[entry - 1];
        prefetch(&record);
        prefetch(m_paths.data() + record.pathOffset);
    }
}

std::size_t KnownRecords::find(std::string_view path, std::uint64_t hash) const
{
    if (m_records.empty())
        return None;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = m_slots[slot];
        if (entry == 0)
            return None;
        const Record& record = m_records[entry - 1];
        if (record.pathHash == hash && record.pathLength == path.size() &&
            std::memcmp(m_paths.data() + record.pathOffset, path.data(), path.size()) == 0)
            return entry - 1;
    }
}

} // namespace qvx
