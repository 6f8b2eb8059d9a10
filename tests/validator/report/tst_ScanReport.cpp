// The machine-readable forms of a scan's findings: exact paths whatever their bytes, JSON that any
// parser takes, CSV that reads back to the same entries, and one summary for JSON and metrics.
// Covers validator/report/FindingJson.cpp, CsvReport.cpp, PathBytes.cpp and ScanSummary.cpp, and the texts of
// validator/core/ScanFinding.cpp.
#include "validator/report/CsvReport.h"
#include "validator/report/FindingJson.h"
#include "validator/report/PathBytes.h"
#include "validator/report/ScanSummary.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qvx;
using namespace qvx::report;

// Two unreadable ranges of 4096 and 8192 bytes, 12288 in all. The JSON shows this as
// unreadable_bytes and the reason text as 12 KiB.
ScanFinding ioFailure()
{
    ScanFinding finding("/srv/data/disk image.bin", FindingReason::IoError);
    finding.systemError = 5;
    finding.systemText = "Input/output error";
    finding.offset = 40960;
    finding.unreadable = {{40960, 4096}, {81920, 8192}};
    return finding;
}

ScanFinding slowRead()
{
    ScanFinding finding("/srv/data/slow.bin", FindingReason::SlowRead);
    finding.offset = 1048576;
    // 2400 ms, written as 2.4 s in the reason text and as duration_ms in the JSON.
    finding.duration = std::chrono::milliseconds(2400);
    return finding;
}

// --- Paths as bytes ---

struct Utf8Case
{
    const char* name;
    // The raw path bytes under test.
    std::string bytes;
    // Whether the bytes are valid UTF-8.
    bool valid;
    // The repaired form: each byte that is not part of valid UTF-8 becomes one U+FFFD replacement
    // character. So the 2-byte overlong case gives 2 replacements, and the 4-byte case beyond
    // U+10FFFF gives 4.
    std::string repaired;
};

TEST(PathBytes, KeepsValidUtf8AndMarksEveryOtherByte)
{
    const std::vector<Utf8Case> cases = {
        {"ascii", "/a/b.txt", true, "/a/b.txt"},
        {"two-byte", "caf\xc3\xa9", true, "caf\xc3\xa9"},
        {"four-byte", "\xf0\x9f\x92\xbe", true, "\xf0\x9f\x92\xbe"},
        {"latin-1", "caf\xe9", false, "caf\xef\xbf\xbd"},
        {"overlong slash", "\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd"},
        {"surrogate", "\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"cut short", "ab\xe2\x82", false, "ab\xef\xbf\xbd\xef\xbf\xbd"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.name;
        EXPECT_EQ(validUtf8(c.bytes), c.repaired) << c.name;
        // Hex and path conversions must give back the exact bytes, invalid ones included.
        EXPECT_EQ(fromHex(toHex(c.bytes)), c.bytes) << c.name;
        EXPECT_EQ(pathBytes(pathFromBytes(c.bytes)), c.bytes) << c.name;
    }
}

TEST(PathBytes, HexIsReadBackOnlyWhenWellFormed)
{
    // Hex is written in lower case, two digits per byte, and a NUL byte is kept.
    EXPECT_EQ(toHex(std::string("\x00\xff\x7f", 3)), "00ff7f");
    EXPECT_EQ(fromHex("00FF7f"), std::string("\x00\xff\x7f", 3));
    // Odd lengths and non-hex digits give nullopt, not a partial result.
    for (const char* bad : {"0", "0g", "zz", "abc"})
        EXPECT_EQ(fromHex(bad), std::nullopt) << bad;
}

// --- JSON ---

TEST(FindingJson, AFailureCarriesItsReasonAndRanges)
{
    // The reason text groups digits with spaces (40 960), while the numeric fields stay plain.
    EXPECT_EQ(
        findingJson(ioFailure()),
        R"j({"type":"finding","kind":"failure","path":"/srv/data/disk image.bin","reason":"io_error",)j"
        R"j("reason_text":"I/O errors: 12 KiB unreadable in 2 ranges, first at byte 40 960",)j"
        R"j("system_error":5,"system_text":"Input/output error","offset":40960,"unreadable_bytes":12288,)j"
        R"j("unreadable_ranges":[[40960,4096],[81920,8192]]})j");
    EXPECT_EQ(findingJson(slowRead()),
              R"j({"type":"finding","kind":"warning","path":"/srv/data/slow.bin","reason":"slow_read",)j"
              R"j("reason_text":"slow to read (2.4 s for one block at byte 1 048 576)","offset":1048576,)j"
              R"j("duration_ms":2400})j");
}

TEST(FindingJson, APathThatIsNotUtf8KeepsItsBytesAndControlCharactersAreEscaped)
{
    // A Latin-1 byte plus newline, quotes, backslash, tab and a 0x01 control byte. The path field
    // is repaired and escaped, and path_bytes keeps the exact bytes in hex; ioFailure's valid path
    // has no path_bytes field.
    ScanFinding finding(std::string("/m/caf\xe9\n\"x\"\\\t\x01"), FindingReason::LinkTargetMissing);
    EXPECT_EQ(findingJson(finding),
              "{\"type\":\"finding\",\"kind\":\"failure\",\"path\":\"/m/"
              "caf\xef\xbf\xbd\\n\\\"x\\\"\\\\\\t\\u0001\","
              "\"path_bytes\":\"2f6d2f636166e90a2278225c0901\","
              "\"reason\":\"link_target_missing\",\"reason_text\":\"link target missing\"}");
}

TEST(FindingJson, TheSummaryHasEveryFigure)
{
    ScanSummary summary;
    summary.folder = "/srv/data";
    summary.filesFound = 10;
    summary.filesRead = 9;
    summary.bytesFound = 1000;
    summary.bytesRead = 900;
    // Two I/O failures and one access denied make 3 failures, listed by reason in the order first
    // met; slowRead is the one warning.
    summary.count(ioFailure());
    summary.count(ioFailure());
    summary.count(ScanFinding("/srv/data/x", FindingReason::AccessDenied));
    summary.count(slowRead());
    summary.skippedFolders = 1;
    summary.cachedFiles = 2;
    summary.specialFiles = 4;
    summary.onlineOnlyFiles = 6;
    summary.durationSeconds = 1.5;
    summary.endTime = 1765000000;
    summary.completed = true;
    summary.exitStatus = 1;
    EXPECT_EQ(
        summaryJson(summary),
        R"j({"type":"summary","folder":"/srv/data","files_found":10,"files_read":9,"bytes_found":1000,)j"
        R"j("bytes_read":900,"failures":3,"failures_by_reason":{"io_error":2,"access_denied":1},)j"
        R"j("warnings":1,"warnings_by_reason":{"slow_read":1},"skipped_folders":1,"cached_files":2,)j"
        R"j("special_files":4,"online_only_files":6,"duration_seconds":1.500,"end_time":1765000000,)j"
        R"j("completed":true,"exit_status":1})j");
}

// --- Summary ---

TEST(ScanSummary, CountsByKindAndReasonInTheOrderFirstMet)
{
    ScanSummary summary;
    // Six findings: IoError, Missing and ContentChanged are failures, while SlowRead and
    // ShorterThanListed are warnings. ContentChanged is also the one silent change.
    for (const FindingReason reason :
         {FindingReason::IoError, FindingReason::SlowRead, FindingReason::Missing, FindingReason::IoError,
          FindingReason::ShorterThanListed, FindingReason::ContentChanged})
        summary.count(ScanFinding("/x", reason));
    EXPECT_EQ(summary.failuresByReason,
              (ScanSummary::ReasonCounts{{"io_error", 2}, {"missing", 1}, {"content_changed", 1}}));
    EXPECT_EQ(summary.warningsByReason,
              (ScanSummary::ReasonCounts{{"slow_read", 1}, {"shorter_than_listed", 1}}));
    EXPECT_EQ(summary.failures(), 4);
    EXPECT_EQ(summary.warnings(), 2);
    EXPECT_EQ(summary.silentChanges, 1);

    ScanState state;
    state.FilesTotal = 7;
    state.FilesProcessed = 6;
    state.BytesTotal = 70;
    state.BytesProcessed = 60;
    state.SkippedFolders = 2;
    state.CachedFiles = 3;
    state.SpecialFiles = 5;
    state.OnlineOnlyFiles = 8;
    // takeFigures copies the scan state's totals into the summary's found, read and skipped
    // figures.
    summary.takeFigures(state);
    EXPECT_EQ(summary.filesFound, 7);
    EXPECT_EQ(summary.filesRead, 6);
    EXPECT_EQ(summary.bytesFound, 70);
    EXPECT_EQ(summary.bytesRead, 60);
    EXPECT_EQ(summary.skippedFolders, 2);
    EXPECT_EQ(summary.cachedFiles, 3);
    EXPECT_EQ(summary.specialFiles, 5);
    EXPECT_EQ(summary.onlineOnlyFiles, 8);
}

TEST(ScanSummary, OnlineOnlyFilesAreSaidOnlyWhenThereAreAny)
{
    // Zero gives no line at all. Otherwise "file" is singular only for 1, and digits are grouped
    // by spaces.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, ""},
        {1, "1 online-only file not read"},
        {2, "2 online-only files not read"},
        {1234, "1 234 online-only files not read"},
    };
    for (const auto& [files, line] : cases)
        EXPECT_EQ(onlineOnlyFilesLine(files), line) << files;
}

// --- CSV ---

TEST(CsvReport, FieldsAreQuotedOnlyWhereTheyMustBe)
{
    // Only commas, quotes, CR and LF cause quoting, and quotes inside a field are doubled. Empty
    // text stays empty, not "".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(csvField(text), field) << text;
}

TEST(CsvReport, RowsHoldEveryColumnAndOddNamesSurvive)
{
    ReportEntry entry = reportEntry(ioFailure());
    entry.path = "/srv/a, \"b\"\nc.bin";
    // Nine columns, ending in CRLF.
    EXPECT_EQ(csvHeader(),
              "path,kind,reason_code,reason,offset,unreadable_bytes,unreadable_ranges,system_text,"
              "path_bytes\r\n");
    // A valid UTF-8 path leaves path_bytes empty. Ranges are written as start+length, separated by
    // spaces.
    EXPECT_EQ(csvRow(entry),
              "\"/srv/a, \"\"b\"\"\nc.bin\",failure,io_error,"
              "\"I/O errors: 12 KiB unreadable in 2 ranges, first at byte 40 960\",40960,12288,"
              "40960+4096 81920+8192,Input/output error,\r\n");

    ReportEntry odd = reportEntry(slowRead());
    odd.path = std::string("/srv/caf\xe9.txt");
    // An invalid path is written repaired, with its exact bytes in hex in the last column.
    // slowRead's missing ranges and system text leave their columns empty.
    EXPECT_EQ(csvRow(odd), "/srv/caf\xef\xbf\xbd.txt,warning,slow_read,"
                           "slow to read (2.4 s for one block at byte 1 048 576),1048576,,,,"
                           "2f7372762f636166e92e747874\r\n");
}

TEST(CsvReport, AReportReadsBackToTheSameEntries)
{
    ReportEntry comma = reportEntry(ioFailure());
    // A CRLF inside the path checks that a quoted field keeps its own line break and does not end
    // the row there.
    comma.path = "/srv/a, \"b\"\r\nc.bin";
    ReportEntry odd = reportEntry(slowRead());
    odd.path = std::string("/srv/caf\xe9\n.txt");
    ScanFinding folder("/srv/locked", FindingReason::AccessDenied);
    // The folder flag must survive the round trip as well.
    folder.folder = true;
    const std::vector<ReportEntry> entries = {comma, odd, reportEntry(folder)};
    const auto read = readCsvReport(csvReport(entries));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, entries);
    // A report with no entries still reads back as an empty list, not as nullopt.
    const auto none = readCsvReport(csvReport({}));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

TEST(CsvReport, AnythingElseIsNoReport)
{
    const std::string header = csvHeader();
    // Each text must be refused whole: an empty text, a wrong header, an unclosed quote, and a
    // quote inside an unquoted field, besides the commented rows.
    for (const std::string& text : {
             std::string(), std::string("path,kind\r\n"), header + "\"open,failure,x,y,,,,,\r\n",
             header + "a\"b,failure,x,y,,,,,\r\n",
             header + "/a,failure,x,y,,,,\r\n",      // a column short
             header + "/a,fault,x,y,,,,,\r\n",       // no such kind
             header + "/a,failure,x,y,12z,,,,\r\n",  // no number
             header + "/a,failure,x,y,,,12-3,,\r\n", // no range
             header + "/a,failure,x,y,,,,,0g\r\n",   // no hexadecimal
         })
        EXPECT_EQ(readCsvReport(text), std::nullopt) << text;
}

// Any name the system may give, any reason text: what is written reads back the same, and bytes that
// are no report at all are refused without harm (the kept report is read from disk at start).
TEST(CsvReport, RandomEntriesRoundTripAndRandomBytesAreHandled)
{
    // A fixed seed gives the same sequence on each run, so any failure can be reproduced.
    std::mt19937 random(20261214);
    const auto bytes = [&](std::size_t most, bool noNul) {
        std::string text(random() % (most + 1), '\0');
        for (char& c : text) {
            // Mostly the characters that matter to CSV, the rest anything.
            static constexpr char special[] = {',', '"', '\r', '\n', ' ', '/', '\xe9', '\xff'};
            // One character in three comes from special; the rest can be any byte.
            c = random() % 3 == 0 ? special[random() % sizeof special] : static_cast<char>(random() % 256);
            if (noNul && c == '\0')
                c = 'x';
        }
        return text;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<ReportEntry> entries;
        for (int i = static_cast<int>(random() % 5); i > 0; --i) {
            ReportEntry entry;
            // Paths start with '/' and may hold any other bytes, invalid UTF-8 included.
            entry.path = pathFromBytes(std::string(1, '/').append(bytes(40, true)));
            entry.kind = random() % 2 ? FindingKind::Warning : FindingKind::Failure;
            // Texts are UTF-8 by contract: the report keeps valid UTF-8 exactly.
            entry.reasonCode = validUtf8(bytes(10, true));
            entry.reasonText = validUtf8(bytes(60, true));
            entry.systemText = validUtf8(bytes(20, true));
            // Offsets are -1 about half the time and otherwise random, and both must come back
            // unchanged.
            entry.offset = random() % 2 ? -1 : static_cast<std::int64_t>(random());
            for (int r = static_cast<int>(random() % 3); r > 0; --r)
                entry.unreadable.push_back(
                    {static_cast<std::int64_t>(random()), static_cast<std::int64_t>(random() % 65536)});
            entries.push_back(std::move(entry));
        }
        const std::string text = csvReport(entries);
        // The whole report must be valid UTF-8 whatever the path bytes, since a path's exact bytes
        // go into the hex column.
        ASSERT_TRUE(isValidUtf8(text));
        const auto read = readCsvReport(text);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(*read, entries);

        // Damaged: cut anywhere, or any bytes at all. Either refused or read; never anything worse.
        (void)readCsvReport(text.substr(0, random() % (text.size() + 1)));
        (void)readCsvReport(csvHeader() + bytes(200, false));
    }
}

TEST(CsvReport, TooltipDetailsSayWhereAndHowMuch)
{
    // Range ends are inclusive: 40960 + 4096 - 1 = 45055, and 81920 + 8192 - 1 = 90111.
    EXPECT_EQ(entryDetails(reportEntry(ioFailure())),
              "Failure: I/O errors: 12 KiB unreadable in 2 ranges, first at byte 40 960\n"
              "Reason code: io_error\n"
              "System: Input/output error\n"
              "At byte: 40 960\n"
              "Unreadable: 12 288 bytes\n"
              "  bytes 40 960 to 45 055\n"
              "  bytes 81 920 to 90 111");
    ScanFinding many("/x", FindingReason::IoError);
    // Seven ranges: the "and 2 more ranges" line means five are listed.
    for (int i = 0; i < 7; ++i)
        many.unreadable.push_back({i * 10000, 10});
    EXPECT_NE(entryDetails(reportEntry(many)).find("\n  and 2 more ranges"), std::string::npos);
}

} // namespace
