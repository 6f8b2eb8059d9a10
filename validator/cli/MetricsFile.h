// The monitoring view of a scan: a Prometheus text-format file for node_exporter's textfile collector,
// replaced atomically so that the collector never reads half a file. It shows the same summary as
// qvx-cli --json prints at the end.
#pragma once

#include "validator/report/ScanSummary.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qvx::cli {

// What one file of ours hands on to the next one for the same folder: the figures of the last complete
// scan, as they were written, and the times and the status that outlive a scan.
struct MetricsHistory
{
    std::string lastScan;                        // the last complete scan's figures, empty when none
    std::optional<std::int64_t> lastCompleteEnd; // end time of the last scan that reached every file
    std::optional<std::int64_t> firstStart;      // start time of the first run that wrote the file
    std::optional<int> exitStatus;               // of the last run of qvx-cli that ended
};

// The file's text, every figure labelled with its folder. While the summary's scan runs, the last complete
// scan's figures stay as the history has them (alerts on them hold) and the running scan's progress has
// figures of its own; once the scan has completed, its figures take their place. A stopped scan leaves
// them too, and records only its exit status (its figures stand when no scan ever completed).
std::string MetricsText(const report::ScanSummary& summary, const MetricsHistory& history);

// The file's text after a run that could not scan at all (the folder missing, the catalogue unusable):
// the last complete scan's figures as they were, and the run's exit status.
std::string NoScanMetricsText(const std::filesystem::path& folder, std::int64_t now, int exitStatus,
                              const MetricsHistory& history);

// What an earlier file of ours holds for that folder; anything that does not read as our own for that
// folder is ignored.
MetricsHistory MetricsHistoryIn(const std::string& text, const std::filesystem::path& folder);

// Write the file atomically (a temporary file beside it, then a rename), carrying over the history of
// the file it replaces. False with the system's reason on failure.
bool WriteMetricsFile(const std::filesystem::path& file, const report::ScanSummary& summary,
                      std::string& error);
bool WriteNoScanMetricsFile(const std::filesystem::path& file, const std::filesystem::path& folder,
                            int exitStatus, std::string& error);

} // namespace qvx::cli
