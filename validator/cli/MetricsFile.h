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

// The file's text: the summary's figures, each labelled with its folder. lastCompleteEnd is the end time of
// the last scan that completed; a completed scan supplies its own.
std::string MetricsText(const report::ScanSummary& summary, std::optional<std::int64_t> lastCompleteEnd);

// The end time of the last completed scan that an earlier file of ours records, if any; anything that
// does not read as our own line is ignored.
std::optional<std::int64_t> LastCompleteEndIn(const std::string& text);

// Writes the file atomically (a temporary file beside it, then a rename), carrying over the last
// completed scan's time from the file it replaces. False with the system's reason on failure.
bool WriteMetricsFile(const std::filesystem::path& file, const report::ScanSummary& summary,
                      std::string& error);

} // namespace qvx::cli
