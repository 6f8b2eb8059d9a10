// The full report of a scan as CSV (RFC 4180, UTF-8, CR LF): one row per failure or warning, for
// spreadsheets and for the window's copy of the last scan, which it reads back after a restart.
#pragma once

#include "validator/core/ScanFinding.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvx::report {

// One row of the report: what the window lists and the CSV holds.
struct ReportEntry
{
    std::filesystem::path path;
    FindingKind kind = FindingKind::Failure;
    std::string reasonCode;   // e.g. "io_error"
    std::string reasonText;   // e.g. "I/O error: 4 KiB unreadable at byte 40 960"
    std::int64_t offset = -1; // the first unreadable or slow byte; -1 when there is none
    std::vector<ByteRange> unreadable;
    std::string systemText; // the system's own words, when it gave any

    std::int64_t unreadableBytes() const;
    friend bool operator==(const ReportEntry&, const ReportEntry&) = default;
};

ReportEntry reportEntry(const ScanFinding& finding);

// "failure" or "warning".
std::string_view kindCode(FindingKind kind);

// The header row, with its line end.
std::string csvHeader();
// One row, with its line end.
std::string csvRow(const ReportEntry& entry);
// Header and rows.
std::string csvReport(const std::vector<ReportEntry>& entries);

// The rows of a report that csvReport wrote; nothing when the text is no such report.
std::optional<std::vector<ReportEntry>> readCsvReport(std::string_view text);

// A few lines for a tooltip: the reason, the system's words, where and how much.
std::string entryDetails(const ReportEntry& entry);

// RFC 4180 records of text (fields quoted where they must be; CR LF or LF between records);
// nothing when a quote is left open or stray.
std::optional<std::vector<std::vector<std::string>>> parseCsv(std::string_view text);
// A field as RFC 4180 wants it: quoted, quotes doubled, when it holds a comma, quote, CR or LF.
std::string csvField(std::string_view text);

} // namespace qvx::report
