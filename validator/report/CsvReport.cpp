// The full report of a scan as CSV.
#include "validator/report/CsvReport.h"

#include "validator/report/PathBytes.h"

#include <algorithm>
#include <charconv>

namespace qvx::report {

namespace {

// These are the header names in column order. csvRow writes its fields in the same order and
// readCsvReport demands exactly these names, so the reader's field indexes 0 to 8 follow this
// list.
constexpr std::string_view Columns[] = {
    "path",        "kind",      "reason_code", "reason", "offset", "unreadable_bytes", "unreadable_ranges",
    "system_text", "path_bytes"};
constexpr std::size_t ColumnCount = std::size(Columns);

// Parses the whole text as a decimal number: "12" gives 12, while "12x", "", " 12" or a value
// beyond int64 give nothing.
std::optional<std::int64_t> number(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "40960+4096 81920+512": each range as offset+length, separated by blanks.
std::string rangesText(const std::vector<ByteRange>& ranges)
{
    std::string out;
    for (const ByteRange& range : ranges) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(range.offset) + '+' + std::to_string(range.length);
    }
    return out;
}

// Reverses rangesText; an empty text gives no ranges. An item without '+', with a bad number or
// with a negative number rejects the whole text, and so do two blanks in a row, because they make
// an empty item.
std::optional<std::vector<ByteRange>> rangesFrom(std::string_view text)
{
    std::vector<ByteRange> ranges;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view item = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
        const std::size_t plus = item.find('+');
        if (plus == std::string_view::npos)
            return std::nullopt;
        const auto offset = number(item.substr(0, plus));
        const auto length = number(item.substr(plus + 1));
        if (!offset || !length || *offset < 0 || *length < 0)
            return std::nullopt;
        ranges.push_back({*offset, *length});
    }
    return ranges;
}

} // namespace

std::int64_t ReportEntry::unreadableBytes() const
{
    std::int64_t total = 0;
    for (const ByteRange& range : unreadable)
        total += range.length;
    return total;
}

ReportEntry reportEntry(const ScanFinding& finding)
{
    ReportEntry entry;
    entry.path = finding.path;
    entry.kind = finding.kind();
    entry.reasonCode = std::string(reasonCode(finding.reason));
    entry.reasonText = findingText(finding);
    // For a failed listing the finding's offset is not a byte position (the JSON writes it as
    // entries_listed), so it is dropped. With no offset, the start of the first unreadable range
    // is used, so ranges 40960+4096 give 40960.
    entry.offset = finding.reason == FindingReason::ListingFailed ? -1 : finding.offset;
    if (entry.offset < 0 && !finding.unreadable.empty())
        entry.offset = finding.unreadable.front().offset;
    entry.unreadable = finding.unreadable;
    entry.systemText = finding.systemText;
    return entry;
}

std::string_view kindCode(FindingKind kind)
{
    // Every kind other than Warning is written as failure.
    return kind == FindingKind::Warning ? "warning" : "failure";
}

std::string csvField(std::string_view text)
{
    // Fields without a comma, quote, CR or LF are written as they are. The text a"b becomes "a""b"
    // in the file.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csvHeader()
{
    std::string out;
    for (const std::string_view column : Columns) {
        if (!out.empty())
            out += ',';
        out += column;
    }
    return out + "\r\n";
}

std::string csvRow(const ReportEntry& entry)
{
    // pathBytes gives the path's bytes. When they are not valid UTF-8, the path column holds the
    // output of validUtf8 and path_bytes holds the exact bytes in hex, which the reader prefers.
    const std::string bytes = pathBytes(entry.path);
    const bool exact = isValidUtf8(bytes);
    std::string out;
    out += csvField(validUtf8(bytes)) + ',';
    out += std::string(kindCode(entry.kind)) + ',';
    out += csvField(validUtf8(entry.reasonCode)) + ',';
    out += csvField(validUtf8(entry.reasonText)) + ',';
    // An offset of -1 and an empty range list become empty fields, and readCsvReport turns them
    // back into -1 and no ranges.
    out += (entry.offset >= 0 ? std::to_string(entry.offset) : std::string()) + ',';
    out += (entry.unreadable.empty() ? std::string() : std::to_string(entry.unreadableBytes())) + ',';
    // Range text holds only digits, '+' and blanks, so it never needs quoting.
    out += rangesText(entry.unreadable) + ',';
    out += csvField(validUtf8(entry.systemText)) + ',';
    out += exact ? std::string() : toHex(bytes);
    return out + "\r\n";
}

std::string csvReport(const std::vector<ReportEntry>& entries)
{
    std::string out = csvHeader();
    for (const ReportEntry& entry : entries)
        out += csvRow(entry);
    return out;
}

std::optional<std::vector<std::vector<std::string>>> parseCsv(std::string_view text)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;    // inside a quoted field
    bool wasQuoted = false; // the current field was quoted and has been closed
    const auto endField = [&] {
        record.push_back(std::move(field));
        field.clear();
        wasQuoted = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
                wasQuoted = true;
            }
        } else if (c == '"') {
            // A quote after unquoted characters, as in x"y, or after a closed quoted field, makes
            // the whole text invalid.
            if (!field.empty() || wasQuoted)
                return std::nullopt;
            quoted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\r' || c == '\n') {
            // Outside quotes a lone CR is rejected; CR LF and a bare LF both end a record.
            if (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
                return std::nullopt;
            if (c == '\r')
                ++i;
            endField();
            // An empty line gives a record with one empty field, which readCsvReport then rejects
            // as the wrong width.
            records.push_back(std::move(record));
            record.clear();
        } else {
            if (wasQuoted)
                return std::nullopt;
            field += c;
        }
    }
    if (quoted)
        return std::nullopt;
    // A last record without a line end is still kept. Text that ends in a line end adds nothing
    // more, and an empty text gives no records.
    if (!field.empty() || wasQuoted || !record.empty()) {
        endField();
        records.push_back(std::move(record));
    }
    return records;
}

std::optional<std::vector<ReportEntry>> readCsvReport(std::string_view text)
{
    const auto records = parseCsv(text);
    // The first record must be exactly the header: the same nine names in the same order.
    if (!records || records->empty() || records->front().size() != ColumnCount ||
        !std::equal(std::begin(Columns), std::end(Columns), records->front().begin()))
        return std::nullopt;
    std::vector<ReportEntry> entries;
    // records is known to be non-empty here, so the subtraction cannot wrap.
    entries.reserve(records->size() - 1);
    for (std::size_t row = 1; row < records->size(); ++row) {
        const std::vector<std::string>& fields = (*records)[row];
        if (fields.size() != ColumnCount)
            return std::nullopt;
        ReportEntry entry;
        // When path_bytes is present it gives the exact path; otherwise the readable column is
        // taken as the bytes.
        if (!fields[8].empty()) {
            const auto bytes = fromHex(fields[8]);
            if (!bytes)
                return std::nullopt;
            entry.path = pathFromBytes(*bytes);
        } else {
            entry.path = pathFromBytes(fields[0]);
        }
        // Only the exact lowercase codes are accepted; "failure" keeps the entry's default kind.
        if (fields[1] == "warning")
            entry.kind = FindingKind::Warning;
        else if (fields[1] != "failure")
            return std::nullopt;
        entry.reasonCode = fields[2];
        entry.reasonText = fields[3];
        if (!fields[4].empty()) {
            const auto offset = number(fields[4]);
            if (!offset)
                return std::nullopt;
            entry.offset = *offset;
        }
        // The unreadable_bytes column is not read back, because unreadableBytes recomputes the
        // total from the ranges.
        const auto ranges = rangesFrom(fields[6]);
        if (!ranges)
            return std::nullopt;
        entry.unreadable = *ranges;
        entry.systemText = fields[7];
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string entryDetails(const ReportEntry& entry)
{
    std::string out =
        std::string(entry.kind == FindingKind::Warning ? "Warning: " : "Failure: ") + entry.reasonText;
    out += "\nReason code: " + entry.reasonCode;
    if (!entry.systemText.empty())
        out += "\nSystem: " + entry.systemText;
    if (entry.offset >= 0)
        out += "\nAt byte: " + groupedNumber(entry.offset);
    if (!entry.unreadable.empty()) {
        out += "\nUnreadable: " + groupedNumber(entry.unreadableBytes()) + " bytes";
        constexpr std::size_t Shown = 5; // a tooltip stays readable; the CSV export has them all
        for (std::size_t i = 0; i < entry.unreadable.size() && i < Shown; ++i) {
            const ByteRange& range = entry.unreadable[i];
            // Range ends are inclusive: offset 40960 with length 4096 ends at byte 45055.
            out += "\n  bytes " + groupedNumber(range.offset) + " to " +
                   groupedNumber(range.offset + range.length - 1);
        }
        // For example, 8 ranges show the first 5, then "and 3 more ranges".
        if (entry.unreadable.size() > Shown)
            out += "\n  and " + std::to_string(entry.unreadable.size() - Shown) + " more ranges";
    }
    return out;
}

} // namespace qvx::report
