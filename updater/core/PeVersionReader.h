// Reads the "FileVersion" text from the version resource of a Windows program (PE file) on any platform.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace wrenlift {

// The "FileVersion" string of the file's version resource, in UTF-8: from the string table of the first
// language and code page listed in the resource's translation table, or from the first string table when
// no translation is listed. "" when the file is missing, is no PE file, has no version resource, or is
// truncated or malformed in any way. Every read is checked against the file's end and kept small (the
// version resource itself is at most 64 KiB), so hostile files cost little and are never read past.
std::string readPeFileVersion(const std::filesystem::path& file);

// The same for a PE image already in memory.
std::string readPeFileVersionFromBytes(std::span<const unsigned char> image);

} // namespace wrenlift
