// The monitoring view of a scan: a Prometheus text-format file for node_exporter's textfile collector,
// replaced atomically so that the collector never reads half a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvx::cli {

// What a finished or running scan tells a monitoring system.
struct ScanMetrics
{
    std::string folder; // the scanned folder as given, in UTF-8 (other bytes are replaced)
    std::int64_t filesFound = 0;
    std::int64_t filesRead = 0;
    std::int64_t bytesFound = 0;
    std::int64_t bytesRead = 0;
    // One count per failure reason, by the reason's short name (e.g. "io_error").
    std::vector<std::pair<std::string, std::int64_t>> failuresByReason;
    std::int64_t warnings = 0;
    std::optional<std::int64_t> silentChanges; // only when the catalogue is in use
    double durationSeconds = 0;
    std::int64_t endTime = 0; // Unix time the scan ended (while running: of this writing)
    bool running = false;
    bool completed = false; // every file was reached (not stopped)
};

// The file's text. lastCompleteEnd is the end time of the last scan that completed; a completed scan
// supplies its own.
std::string MetricsText(const ScanMetrics& metrics, std::optional<std::int64_t> lastCompleteEnd);

// The end time of the last completed scan that an earlier file of ours records, if any; anything that
// does not read as our own line is ignored.
std::optional<std::int64_t> LastCompleteEndIn(const std::string& text);

// Writes the file atomically (a temporary file beside it, then a rename), carrying over the last
// completed scan's time from the file it replaces. False with the system's reason on failure.
bool WriteMetricsFile(const std::filesystem::path& file, const ScanMetrics& metrics, std::string& error);

} // namespace qvx::cli
