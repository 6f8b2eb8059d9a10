// The choice of the files a scan reads by its plan.
#include "validator/catalogue/ScrubPlan.h"

#include <algorithm>
#include <cmath>

namespace qvx {

namespace {

constexpr std::int64_t SecondsPerDay = 24 * 60 * 60;

} // namespace

ScrubChoice::ScrubChoice(const ScrubPlan& plan, const KnownRecords& known, std::int64_t treeBytes,
                         std::int64_t now)
    : m_chosen(known.size(), false)
{
    const std::int64_t dueBefore =
        plan.olderThanDays ? now - std::int64_t{*plan.olderThanDays} * SecondsPerDay : Unlimited;
    std::vector<std::uint32_t> due; // records old enough, by index (that is, in path order)
    std::int64_t recordedBytes = 0;
    for (std::size_t i = 0; i < known.size(); ++i) {
        const KnownRecords::Record& record = known.at(i);
        if (!record.wasGone) {
            recordedBytes += record.size;
            ++m_recordedFiles;
        }
        if (std::int64_t{record.verifiedAt} < dueBefore)
            due.push_back(static_cast<std::uint32_t>(i));
    }
    m_newBytes = std::max<std::int64_t>(0, treeBytes - recordedBytes);
    if (plan.portionPercent >= 100) {
        for (const std::uint32_t index : due)
            choose(known, index);
        return;
    }
    // Files never verified come first: the share of the bytes is theirs as far as they fill it
    // (their bytes are the tree's beyond what the records hold), and the rest goes to the records
    // verified longest ago (among those verified in the same second, in the order of their keys).
    const std::int64_t share = std::max<std::int64_t>(1, (treeBytes * plan.portionPercent + 99) / 100);
    const std::int64_t newBytes = m_newBytes;
    if (newBytes >= share) {
        m_newBudget = share;
        return;
    }
    std::stable_sort(due.begin(), due.end(), [&known](std::uint32_t a, std::uint32_t b) {
        return known.at(a).verifiedAt < known.at(b).verifiedAt;
    });
    const std::int64_t left = share - newBytes;
    std::int64_t taken = 0;
    for (const std::uint32_t index : due) {
        if (taken >= left)
            break;
        choose(known, index);
        taken += known.at(index).size;
    }
}

void ScrubChoice::choose(const KnownRecords& known, std::uint32_t index)
{
    m_chosen[index] = true;
    const KnownRecords::Record& record = known.at(index);
    if (record.wasGone)
        return; // gone at the last scan: not counted in the tree's files, unless it is back
    ++m_chosenFiles;
    m_chosenBytes += record.size;
}

PlannedReading ScrubChoice::planned(std::int64_t treeFiles) const
{
    const std::int64_t newFiles = std::max<std::int64_t>(0, treeFiles - m_recordedFiles);
    if (m_newBudget == Unlimited)
        return {.files = newFiles + m_chosenFiles, .bytes = m_newBytes + m_chosenBytes};
    // Only new files are read, in the order the readers meet them, until their share is taken.
    const double share =
        static_cast<double>(m_newBudget) / static_cast<double>(std::max<std::int64_t>(m_newBytes, 1));
    const auto files = static_cast<std::int64_t>(std::ceil(static_cast<double>(newFiles) * share));
    return {.files = std::clamp<std::int64_t>(files, std::min<std::int64_t>(newFiles, 1), newFiles),
            .bytes = m_newBudget};
}

bool ScrubChoice::newFileChosen(std::int64_t size)
{
    if (m_newBudget == Unlimited)
        return true;
    // The first file asked is read even when it is larger than the whole share.
    return m_newTaken.fetch_add(std::max<std::int64_t>(size, 0), std::memory_order_relaxed) < m_newBudget;
}

} // namespace qvx
