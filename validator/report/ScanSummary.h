// The end result of one scan in figures: what the JSON summary of qvx-cli prints and what the
// monitoring file gives Prometheus, built once from the scan's figures and its findings so that
// the two always agree.
#pragma once

#include "validator/core/ScanFinding.h"
#include "validator/core/ScanState.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvx::report {

struct ScanSummary
{
    // Counts by reason code (e.g. "io_error"), in the order each reason was first met.
    using ReasonCounts = std::vector<std::pair<std::string, std::int64_t>>;

    std::filesystem::path folder; // the scanned folder (absolute where it could be made so)
    std::int64_t filesFound = 0;
    std::int64_t filesRead = 0;
    std::int64_t bytesFound = 0;
    std::int64_t bytesRead = 0;
    ReasonCounts failuresByReason;
    ReasonCounts warningsByReason;
    std::int64_t failedFolders = 0; // of the failures: folders that could not be listed
    std::int64_t skippedFolders = 0;
    std::int64_t cachedFiles = 0;
    std::int64_t specialFiles = 0;             // FIFOs, sockets and devices, never opened
    std::int64_t onlineOnlyFiles = 0;          // kept online only by a sync client, not read
    std::optional<std::int64_t> silentChanges; // only when the catalogue is in use
    // With the catalogue, once the reading has ended: the files its plan left for a later scan, and
    // the bytes of the tree in files verified in the last 7 and 30 days (this scan's included).
    struct Verification
    {
        std::int64_t passedOver = 0;
        std::int64_t within7DaysBytes = 0;
        std::int64_t within30DaysBytes = 0;
    };
    std::optional<Verification> verification;
    // With the catalogue's plan: the files and bytes it reads of those found.
    std::optional<std::int64_t> filesPlanned;
    std::optional<std::int64_t> bytesPlanned;
    double durationSeconds = 0;
    std::int64_t endTime = 0; // Unix time the scan ended (while running: of this writing)
    bool running = false;
    bool completed = false;        // every file was reached (not stopped)
    std::optional<int> exitStatus; // of qvx-cli, once known

    // Counts one finding under its kind and reason.
    void count(const ScanFinding& finding);
    // Takes the figures (found, read, skipped, cached) from the scan's state.
    void takeFigures(const ScanState& state);

    std::int64_t failures() const { return total(failuresByReason); }
    std::int64_t warnings() const { return total(warningsByReason); }
    static std::int64_t total(const ReasonCounts& counts);
};

// The line said after the summary when online-only files were left alone ("1 234 online-only files
// not read"); empty when there were none.
std::string onlineOnlyFilesLine(std::int64_t files);

} // namespace qvx::report
