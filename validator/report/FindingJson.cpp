// JSON Lines of a scan's findings and its summary.
#include "validator/report/FindingJson.h"

#include "validator/report/PathBytes.h"

#include <cmath>
#include <cstdio>

namespace qvx::report {

namespace {

// Builds one object field by field; the caller decides which fields a finding has.
class JsonObject
{
public:
    JsonObject() : m_text("{") {}

    // The value goes in verbatim, so it must already be valid JSON; names are written without
    // escaping.
    JsonObject& raw(std::string_view name, std::string_view value)
    {
        // The text starts as "{", so a length above 1 means a field is already written and needs a
        // comma.
        if (m_text.size() > 1)
            m_text += ',';
        m_text += '"';
        m_text += name;
        m_text += "\":";
        m_text += value;
        return *this;
    }
    JsonObject& text(std::string_view name, std::string_view value) { return raw(name, jsonString(value)); }
    JsonObject& number(std::string_view name, std::int64_t value) { return raw(name, std::to_string(value)); }
    JsonObject& flag(std::string_view name, bool value) { return raw(name, value ? "true" : "false"); }
    // "path" readable, and "path_bytes" (hexadecimal) only when the readable form lost bytes.
    JsonObject& path(std::string_view name, const std::filesystem::path& value)
    {
        const std::string bytes = pathBytes(value);
        // The readable form goes through jsonString, which passes the bytes through validUtf8
        // first, while the hex copy keeps them exactly.
        text(name, bytes);
        if (!isValidUtf8(bytes))
            text(std::string(name) + "_bytes", toHex(bytes));
        return *this;
    }
    std::string done() { return m_text + '}'; }

private:
    std::string m_text;
};

// Each reason code becomes a key holding its count; no reasons give {}.
std::string countsObject(const ScanSummary::ReasonCounts& counts)
{
    JsonObject object;
    for (const auto& [code, count] : counts)
        object.number(code, count);
    return object.done();
}

std::string seconds(double value)
{
    // Negative, NaN or infinite durations are written as 0.000, and any other value with three
    // decimals, so 1.23456 gives 1.235.
    if (!std::isfinite(value) || value < 0)
        value = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

std::string jsonString(std::string_view text)
{
    const std::string valid = validUtf8(text);
    std::string out;
    out.reserve(valid.size() + 2);
    out += '"';
    for (const char c : valid) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string findingJson(const ScanFinding& finding)
{
    JsonObject object;
    object.text("type", "finding")
        .text("kind", finding.kind() == FindingKind::Warning ? "warning" : "failure")
        .path("path", finding.path);
    // Optional keys appear only when they carry something: folder only when true, system_error
    // only when non-zero and system_text only when non-empty.
    if (finding.folder)
        object.flag("folder", true);
    object.text("reason", reasonCode(finding.reason)).text("reason_text", findingText(finding));
    if (finding.systemError != 0)
        object.number("system_error", finding.systemError);
    if (!finding.systemText.empty())
        object.text("system_text", finding.systemText);
    // For a failed listing the same value is written under entries_listed instead of offset, as
    // reportEntry also drops it as a byte position.
    if (finding.offset >= 0)
        object.number(finding.reason == FindingReason::ListingFailed ? "entries_listed" : "offset",
                      finding.offset);
    if (!finding.unreadable.empty()) {
        std::string ranges = "[";
        for (const ByteRange& range : finding.unreadable) {
            if (ranges.size() > 1)
                ranges += ',';
            ranges += '[';
            ranges += std::to_string(range.offset);
            ranges += ',';
            ranges += std::to_string(range.length);
            ranges += ']';
        }
        ranges += ']';
        // unreadable_ranges is an array of [offset,length] pairs, for example
        // [[40960,4096],[81920,512]].
        object.number("unreadable_bytes", finding.unreadableBytes()).raw("unreadable_ranges", ranges);
    }
    if (finding.abandoned)
        object.flag("abandoned", true);
    // duration_ms appears only for slow reads and verified_at only for content changes.
    if (finding.reason == FindingReason::SlowRead)
        object.number("duration_ms", finding.duration.count());
    if (finding.listedSize >= 0)
        object.number("listed_size", finding.listedSize);
    if (finding.deliveredSize >= 0)
        object.number("delivered_size", finding.deliveredSize);
    if (finding.reason == FindingReason::ContentChanged)
        object.number("verified_at", finding.verifiedAt);
    return object.done();
}

std::string summaryJson(const ScanSummary& summary)
{
    JsonObject object;
    object.text("type", "summary")
        .path("folder", summary.folder)
        .number("files_found", summary.filesFound)
        .number("files_read", summary.filesRead)
        .number("bytes_found", summary.bytesFound)
        .number("bytes_read", summary.bytesRead)
        .number("failures", summary.failures())
        .raw("failures_by_reason", countsObject(summary.failuresByReason))
        .number("warnings", summary.warnings())
        .raw("warnings_by_reason", countsObject(summary.warningsByReason))
        .number("skipped_folders", summary.skippedFolders)
        .number("cached_files", summary.cachedFiles)
        .number("special_files", summary.specialFiles)
        .number("online_only_files", summary.onlineOnlyFiles);
    // silent_changes and the three verification counts appear only when the summary holds them, so
    // a reader must treat them as optional.
    if (summary.silentChanges)
        object.number("silent_changes", *summary.silentChanges);
    if (summary.verification)
        object.number("passed_over_files", summary.verification->passedOver)
            .number("verified_within_7_days_bytes", summary.verification->within7DaysBytes)
            .number("verified_within_30_days_bytes", summary.verification->within30DaysBytes);
    object.raw("duration_seconds", seconds(summary.durationSeconds))
        .number("end_time", summary.endTime)
        .flag("completed", summary.completed);
    // exit_status is written only when the summary has one.
    if (summary.exitStatus)
        object.number("exit_status", *summary.exitStatus);
    return object.done();
}

} // namespace qvx::report
