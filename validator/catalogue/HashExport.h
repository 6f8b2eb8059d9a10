// The catalogue of a folder as a checksum list in the format of `xxhsum -H2` (XXH128), so that the
// files can be checked by another tool, without Quorvex: `cd FOLDER && xxhsum -c LIST`.
#pragma once

#include "validator/catalogue/CatalogueStore.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace qvx {

struct HashExportResult
{
    bool ok = false;
    std::string error;        // why the list could not be written
    std::int64_t written = 0; // files listed
    std::int64_t skipped = 0; // names holding a line end, which the format cannot carry
};

// One line of the list: 32 hexadecimal digits of the hash (canonical, most significant byte first),
// two spaces, the path relative to the folder.
std::string HashListLine(const CatalogueRecord& record);

// Writes every file the catalogue holds and that was not found gone to file (replaced whole, or
// left as it was when writing fails).
HashExportResult ExportHashList(const CatalogueStore& store, const std::filesystem::path& file);

} // namespace qvx
