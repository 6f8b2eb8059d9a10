// What the Windows listing makes of an entry's attributes, and which entries the scan reads. Kept
// apart from the Win32 calls, with the attribute bits spelt out, so that tests on every platform
// drive the same decisions with attribute values no file system of theirs can produce.
#pragma once

#include "validator/core/DirectoryListing.h"

#include <cstdint>

namespace qvx {

// The FILE_ATTRIBUTE_* bits that the listing looks at, as Windows defines them.
namespace attribute {
inline constexpr std::uint32_t Directory = 0x10;
inline constexpr std::uint32_t Device = 0x40;
inline constexpr std::uint32_t ReparsePoint = 0x400;
inline constexpr std::uint32_t Offline = 0x1000;
inline constexpr std::uint32_t RecallOnOpen = 0x40000;
inline constexpr std::uint32_t RecallOnDataAccess = 0x400000;
} // namespace attribute

// The kind of an entry (not "." or "..") from its attributes alone. A file-type reparse point that
// is no placeholder comes out as File, and isFileLink() tells that its target decides.
EntryKind kindFromAttributes(std::uint32_t attributes);
bool isFileLink(std::uint32_t attributes);

// How the scan takes an entry listed as kind: an online-only file is read like any other only when
// the user asks for it; otherwise it stays OnlineOnly, counted and not opened.
EntryKind kindToScan(EntryKind kind, bool readOnlineOnly);

} // namespace qvx
