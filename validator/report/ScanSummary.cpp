// The end result of one scan in figures.
#include "validator/report/ScanSummary.h"

#include <algorithm>

namespace qvx::report {

namespace {

void add(ScanSummary::ReasonCounts& counts, std::string_view code)
{
    // A linear search keeps the reasons in the order they were first met; a new reason starts at
    // 1.
    const auto found =
        std::find_if(counts.begin(), counts.end(), [code](const auto& entry) { return entry.first == code; });
    if (found != counts.end())
        ++found->second;
    else
        counts.emplace_back(std::string(code), 1);
}

} // namespace

void ScanSummary::count(const ScanFinding& finding)
{
    // A warning counts only under warningsByReason; every other kind counts as a failure.
    add(finding.kind() == FindingKind::Warning ? warningsByReason : failuresByReason,
        reasonCode(finding.reason));
    // Of the folder findings, only those that are not warnings add to failedFolders.
    if (finding.folder && finding.kind() != FindingKind::Warning)
        ++failedFolders;
    // silentChanges stays unset until the first ContentChanged finding, which sets it to 1.
    if (finding.reason == FindingReason::ContentChanged)
        silentChanges = silentChanges.value_or(0) + 1;
}

void ScanSummary::takeFigures(const ScanState& state)
{
    filesFound = state.FilesTotal;
    filesRead = state.FilesProcessed;
    bytesFound = state.BytesTotal;
    bytesRead = state.BytesProcessed;
    skippedFolders = state.SkippedFolders;
    cachedFiles = state.CachedFiles;
    specialFiles = state.SpecialFiles;
    onlineOnlyFiles = state.OnlineOnlyFiles;
    // A negative planned figure in the state leaves the optional unset.
    if (state.FilesPlanned >= 0)
        filesPlanned = state.FilesPlanned;
    if (state.BytesPlanned >= 0)
        bytesPlanned = state.BytesPlanned;
}

std::string onlineOnlyFilesLine(std::int64_t files)
{
    if (files == 0)
        return {};
    // A count of exactly 1 takes the singular wording.
    return groupedNumber(files) + (files == 1 ? " online-only file not read" : " online-only files not read");
}

std::int64_t ScanSummary::total(const ReasonCounts& counts)
{
    // An empty list sums to 0.
    std::int64_t sum = 0;
    for (const auto& entry : counts)
        sum += entry.second;
    return sum;
}

} // namespace qvx::report
