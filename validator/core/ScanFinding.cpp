/*
 * Turns scan findings into text for a person and into stable codes. kindOf sorts a reason into
 * warning or failure, and reasonCode gives each reason a fixed snake_case code. findingText builds
 * one line per finding from a per-reason template. It takes the system's words from systemCause,
 * sizes from amountText, offsets and counts from groupedNumber, and the verification date from
 * dateText.
 */
#include "validator/core/ScanFinding.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace qvx {

namespace {

// "4 KiB", "1.5 MiB", "512 bytes": an amount of data as a person reads it.
std::string amountText(std::int64_t bytes)
{
    // Amounts under 1024 are shown in bytes, so the units start at KiB. The loop stops at TiB, so
    // larger amounts show as many TiB.
    static constexpr const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024)
        return bytes == 1 ? std::string("1 byte") : std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // For example, 1 572 864 bytes gives 1536 KiB, then 1.5 MiB, shown as "1.5 MiB". 4096 bytes
    // stays at 4 KiB.
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    // Whole values print without a decimal ("4 KiB"); others print with one decimal ("1.5 MiB").
    if (value == static_cast<double>(static_cast<std::int64_t>(value)))
        std::snprintf(text, sizeof text, "%lld %s", static_cast<long long>(value), units[unit]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string dateText(std::int64_t secondsSinceEpoch)
{
    // Flooring to whole days puts a negative count of seconds on the previous day rather than
    // rounding toward the epoch. The result is the UTC calendar day, printed as year-month-day.
    const std::chrono::sys_days day = std::chrono::floor<std::chrono::days>(
        std::chrono::sys_seconds(std::chrono::seconds(secondsSinceEpoch)));
    const std::chrono::year_month_day date(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// The system's words for a finding without a more specific text.
std::string systemCause(const ScanFinding& finding)
{
    // Reasons without a fixed wording fall back to the text the system recorded, or to "system
    // error" when none was recorded.
    switch (finding.reason) {
    case FindingReason::AccessDenied:
        return "access denied";
    case FindingReason::Missing:
        return "missing: removed or renamed during the scan";
    case FindingReason::IoError:
        return "I/O error";
    case FindingReason::NameTooLong:
        return "name too long for the system";
    default:
        return finding.systemText.empty() ? std::string("system error") : finding.systemText;
    }
}

} // namespace

FindingKind kindOf(FindingReason reason)
{
    // Only SlowRead and ShorterThanListed are warnings; every other reason counts as a failure.
    return reason == FindingReason::SlowRead || reason == FindingReason::ShorterThanListed
               ? FindingKind::Warning
               : FindingKind::Failure;
}

std::string_view reasonCode(FindingReason reason)
{
    switch (reason) {
    case FindingReason::AccessDenied:
        return "access_denied";
    case FindingReason::Missing:
        return "missing";
    case FindingReason::LinkTargetMissing:
        return "link_target_missing";
    case FindingReason::IoError:
        return "io_error";
    case FindingReason::ChangedDuringScan:
        return "changed_during_scan";
    case FindingReason::NotRegularFile:
        return "not_regular_file";
    case FindingReason::NameTooLong:
        return "name_too_long";
    case FindingReason::ListingFailed:
        return "listing_failed";
    case FindingReason::ContentChanged:
        return "content_changed";
    case FindingReason::OtherError:
        return "other_error";
    case FindingReason::SlowRead:
        return "slow_read";
    case FindingReason::ShorterThanListed:
        return "shorter_than_listed";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return "other_error";
}

std::int64_t ScanFinding::unreadableBytes() const
{
    std::int64_t total = 0;
    // Adds the lengths of the recorded ranges; the total is 0 when none were recorded.
    for (const ByteRange& range : unreadable)
        total += range.length;
    return total;
}

std::string groupedNumber(std::int64_t value)
{
    // Digits are grouped without the sign, and the sign is put back in front afterwards.
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Inserts a space every three digits from the right. For 1234567 it inserts at 4 ("1234 567"),
    // then at 1 ("1 234 567"), then stops.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ' ');
    return value < 0 ? "-" + digits : digits;
}

std::string findingText(const ScanFinding& finding)
{
    // Folder findings read "cannot list" and file findings read "cannot open".
    const std::string verb = finding.folder ? "cannot list" : "cannot open";
    switch (finding.reason) {
    case FindingReason::AccessDenied:
    case FindingReason::Missing:
    case FindingReason::NameTooLong:
        return verb + " (" + systemCause(finding) + ")";
    case FindingReason::LinkTargetMissing:
        return "link target missing";
    case FindingReason::IoError: {
        // With no unreadable ranges recorded, only the verb and the cause are shown.
        if (finding.unreadable.empty())
            return verb + " (I/O error)";
        // For example, ranges of 4096 and 512 bytes starting at byte 1048576 give "I/O errors: 4.5
        // KiB unreadable in 2 ranges, first at byte 1 048 576".
        const std::size_t ranges = finding.unreadable.size();
        std::string text = ranges == 1 ? "I/O error: " : "I/O errors: ";
        text += amountText(finding.unreadableBytes()) + " unreadable";
        if (ranges > 1)
            text += " in " + std::to_string(ranges) + " ranges, first";
        text += " at byte " + groupedNumber(finding.unreadable.front().offset);
        if (finding.abandoned)
            text += "; reading stopped there after repeated errors, the rest is unknown";
        return text;
    }
    case FindingReason::ChangedDuringScan:
        return "file changed during the scan";
    case FindingReason::NotRegularFile:
        return "not a regular file any more";
    case FindingReason::ListingFailed:
        // offset holds the number of entries listed before the failure. A negative value is shown
        // as 0.
        return "listing failed after " + groupedNumber(std::max<std::int64_t>(finding.offset, 0)) +
               " entries (" + systemCause(finding) + "): the rest of the folder was not checked";
    case FindingReason::ContentChanged:
        // timeSetBack chooses between the two wordings; both name the day the content was last
        // verified.
        if (finding.timeSetBack)
            return "content changed since " + dateText(finding.verifiedAt) +
                   "; its modification time was set back";
        return "content changed since " + dateText(finding.verifiedAt) + " though the file was not modified";
    case FindingReason::OtherError:
        return "other system error (" + systemCause(finding) + ")";
    case FindingReason::SlowRead: {
        // The duration count is divided by 1000 and shown as seconds to one decimal, so a count of
        // 2500 gives "2.5 s".
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f",
                      static_cast<double>(finding.duration.count()) / 1000.0);
        return std::string("slow to read (") + seconds + " s for one block at byte " +
               groupedNumber(std::max<std::int64_t>(finding.offset, 0)) + ")";
    }
    case FindingReason::ShorterThanListed:
        return "shorter than when listed (" + groupedNumber(finding.listedSize) + " bytes listed, " +
               groupedNumber(finding.deliveredSize) + " read)";
    }
    // Reached only for a reason outside the enumerators handled above.
    return "other system error";
}

} // namespace qvx
