// The checksum list export.
#include "validator/catalogue/HashExport.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace qvx {

// Writes a catalogue as a checksum list, one line a record: the hash as 32 hexadecimal digits with
// the high half first, two spaces and the path. The list goes to a side file that is renamed onto
// the target only when every step succeeded.
std::string HashListLine(const CatalogueRecord& record)
{
    // 32 digits and the terminating null fit in 40.
    char digits[40];
    std::snprintf(digits, sizeof digits, "%016llx%016llx", static_cast<unsigned long long>(record.hash.high),
                  static_cast<unsigned long long>(record.hash.low));
    return std::string(digits) + "  " + record.path + "\n";
}

HashExportResult ExportHashList(const CatalogueStore& store, const std::filesystem::path& file)
{
    HashExportResult result;
    std::filesystem::path partial = file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            result.error = "cannot create the file";
            return result;
        }
        try {
            store.forEach([&](const CatalogueRecord& record) {
                // Records a completed scan found gone are not listed.
                if (record.goneSince != 0)
                    return;
                // A line end would split the line, so such names are counted as skipped.
                if (record.path.find_first_of("\r\n") != std::string::npos) {
                    ++result.skipped;
                    return;
                }
                out << HashListLine(record);
                ++result.written;
            });
        } catch (const CatalogueError& error) {
            result.error = error.what();
        }
        out.flush();
        // A failed stream here means some line was not written.
        if (result.error.empty() && !out)
            result.error = "cannot write the file";
    }
    std::error_code error;
    if (result.error.empty()) {
        std::filesystem::rename(partial, file, error);
        if (error)
            result.error = error.message();
    }
    // On any failure the partial file is removed and the target keeps its old content.
    if (!result.error.empty()) {
        std::filesystem::remove(partial, error);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace qvx
