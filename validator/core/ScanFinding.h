// What a scan found wrong with one file or folder: a failure (it could not be read, or its content
// changed unseen) or a warning (it was read, but something about it deserves a look). Every
// finding carries a reason from a small fixed set, taken from the system's own error code.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvx {

enum class FindingReason
{
    // --- Failures ---
    AccessDenied,      // cannot open or list: access denied
    Missing,           // cannot open or list: removed or renamed during the scan
    LinkTargetMissing, // a link whose target does not exist
    IoError,           // the device reported read errors (see unreadable ranges)
    ChangedDuringScan, // the file changed while it was read
    NotRegularFile,    // not a regular file any more (something else took its place)
    NameTooLong,       // the path or a name is too long for the system
    ListingFailed,     // a folder's listing failed midway: entries after the first ones were never seen
    ContentChanged,    // same size and modification time as recorded, different content
    OtherError,        // any other system error (systemText tells)
                       // --- Warnings ---
    SlowRead,          // a block took longer than the slow-read threshold
    ShorterThanListed, // the file delivered fewer bytes than its listed size
};

enum class FindingKind
{
    Failure,
    Warning,
};

FindingKind kindOf(FindingReason reason);

// A stable, lower-case code for machine-readable output (JSON, CSV, metrics labels), e.g. "io_error".
std::string_view reasonCode(FindingReason reason);

struct ByteRange
{
    std::int64_t offset = 0;
    std::int64_t length = 0;
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct ScanFinding
{
    ScanFinding() = default;
    ScanFinding(std::filesystem::path where, FindingReason why) : path(std::move(where)), reason(why) {}

    std::filesystem::path path;
    FindingReason reason = FindingReason::OtherError;
    // The path is a folder (its listing could not be opened, or failed midway).
    bool folder = false;
    // errno (POSIX) or GetLastError() (Windows) behind the reason; 0 when there is none.
    int systemError = 0;
    // The system's own text for systemError (UTF-8); always set for OtherError.
    std::string systemText{};
    // IoError: the first unreadable byte. SlowRead: the slow block's first byte.
    // ListingFailed: how many entries were listed before the listing failed. -1 when unknown.
    std::int64_t offset = -1;
    // IoError: the unreadable byte ranges, ascending, neighbours merged.
    std::vector<ByteRange> unreadable{};
    // IoError: reading stopped before the end of the file (too many consecutive errors, or too
    // long spent on them), so the rest of the file is unknown.
    bool abandoned = false;
    // SlowRead: how long the slow block took.
    std::chrono::milliseconds duration{0};
    // ShorterThanListed: the size listed and the bytes actually delivered.
    std::int64_t listedSize = -1;
    std::int64_t deliveredSize = -1;
    // ContentChanged: when the recorded content was last verified (seconds since the Unix epoch).
    std::int64_t verifiedAt = 0;
    // ContentChanged: the file's status changed after that verification, so a program wrote it and
    // put its modification time back (touch -r, an archive tool keeping dates); otherwise the content
    // changed behind the file system's back (silent corruption).
    bool timeSetBack = false;

    FindingKind kind() const { return kindOf(reason); }
    std::int64_t unreadableBytes() const;
};

// One line of plain English for the user, e.g. "read error (I/O error): 48 KiB unreadable in
// 3 ranges, first at byte 40 960" or "slow to read (2.4 s for one block at byte 1 048 576)".
std::string findingText(const ScanFinding& finding);

// "40 960": a byte count or offset with its thousands grouped by spaces, as the texts show them.
std::string groupedNumber(std::int64_t value);

} // namespace qvx
