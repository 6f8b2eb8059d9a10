// The console's exports: the window's failure log, written by the same code, and the CSV report.
#pragma once

#include "validator/report/CsvReport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qvx::cli {

struct CliLogExportResult
{
    bool ok = false;
    std::filesystem::path file; // the file written, or the one that could not be written
    std::string error;          // why it could not be written (the system's words, UTF-8)
};

// Writes "Quorvex Log yyyymmddhhnn.txt" into folder with the usual header; folderText is the
// scanned folder as the user gave it.
CliLogExportResult ExportFailureLog(const std::filesystem::path& folder,
                                    const std::filesystem::path& folderText, int failureCount,
                                    const std::vector<std::filesystem::path>& failures);

// Writes the report of every failure and warning as CSV into file, replacing it atomically.
CliLogExportResult ExportCsvReport(const std::filesystem::path& file,
                                   const std::vector<report::ReportEntry>& entries);

} // namespace qvx::cli
