// Which files of a tree a scan with the catalogue reads: every one, or a slice chosen by when each was
// last verified, so that a store too large to read in one night is read whole over several.
#pragma once

#include "validator/catalogue/KnownRecords.h"
#include "validator/core/ContentCheck.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace qvx {

struct ScrubPlan
{
    // About this share of the tree's bytes is read (1 to 100): files never verified first, then those
    // verified longest ago. At least one file is read.
    int portionPercent = 100;
    // Only files whose last verification is older than this many days are read; files never
    // verified always are.
    std::optional<int> olderThanDays;

    bool readsAll() const { return portionPercent >= 100 && !olderThanDays; }
};

// One scan's choice by its plan, made once the tree is counted; the readers ask it from any thread.
class ScrubChoice
{
public:
    // treeBytes: the bytes of the files counted; now: seconds since the Unix epoch.
    ScrubChoice(const ScrubPlan& plan, const KnownRecords& known, std::int64_t treeBytes, std::int64_t now);

    // Whether the file of the record at index is read.
    bool recordChosen(std::size_t index) const { return m_chosen[index]; }
    // Whether newFileChosen() looks at the size it is given (else any will do).
    bool weighsNewFiles() const { return m_newBudget != Unlimited; }
    // Whether a file without a record, of size bytes, is read: they are, in the order they are asked,
    // as long as the share of the bytes left to new files lasts.
    bool newFileChosen(std::int64_t size);
    // What the choice reads of a tree of treeFiles files (the bytes counted when it was made): the
    // records chosen and the new files as far as the records tell them from the tree (every file
    // beyond those recorded is new); when the new files have only a share, as many of them as that
    // share of their bytes would hold if they were alike.
    PlannedReading planned(std::int64_t treeFiles) const;

private:
    void choose(const KnownRecords& known, std::uint32_t index);

    static constexpr std::int64_t Unlimited = std::numeric_limits<std::int64_t>::max();

    std::vector<bool> m_chosen;
    std::int64_t m_recordedFiles = 0; // records of files that were there at the last scan
    std::int64_t m_newBytes = 0;      // the tree's bytes beyond what those records hold
    std::int64_t m_chosenFiles = 0;   // records chosen, of files that were there
    std::int64_t m_chosenBytes = 0;
    std::int64_t m_newBudget = Unlimited;
    std::atomic<std::int64_t> m_newTaken{0};
};

} // namespace qvx
