// The console's failure log export: the window's export file, written by the same code.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvx::cli {

struct CliLogExportResult
{
    bool ok = false;
    std::filesystem::path file; // the file written, or the one that could not be written
};

// Writes "Quorvex Log yyyymmddhhnn.txt" into folder with the usual header; folderText is the
// scanned folder as the user gave it.
CliLogExportResult ExportFailureLog(const std::filesystem::path& folder,
                                    const std::filesystem::path& folderText, int failureCount,
                                    const std::vector<std::filesystem::path>& failures);

} // namespace qvx::cli
