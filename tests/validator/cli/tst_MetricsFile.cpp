// The monitoring file of qvx-cli: what node_exporter's textfile collector and Prometheus read.
// Covers validator/cli/MetricsFile.cpp.
#include "tests/support/ScratchFolder.h"
#include "validator/cli/MetricsFile.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

using qvx::cli::MetricsHistory;
using qvx::cli::MetricsHistoryIn;
using qvx::cli::MetricsText;
using qvx::cli::NoScanMetricsText;
using qvx::cli::WriteMetricsFile;
using qvx::cli::WriteNoScanMetricsFile;
using qvx::report::ScanSummary;

ScanSummary finishedScan()
{
    ScanSummary m;
    m.folder = "/srv/backup";
    m.filesFound = 480;
    m.filesRead = 479;
    m.bytesFound = 5'000'000'000;
    m.bytesRead = 4'999'000'000;
    m.failuresByReason = {{"io_error", 2}, {"access_denied", 1}};
    m.warningsByReason = {{"slow_read", 2}, {"shorter_than_listed", 1}};
    m.skippedFolders = 4;
    m.cachedFiles = 5;
    m.durationSeconds = 61.5;
    m.endTime = 1'765'000'000;
    m.completed = true;
    return m;
}

bool hasLine(const std::string& text, const std::string& line)
{
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);)
        if (l == line)
            return true;
    return false;
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MetricsText, CarriesEveryFigureLabelledWithTheFolder)
{
    ScanSummary m = finishedScan();
    m.exitStatus = 1;
    const std::string text = MetricsText(m, {});
    for (const char* line : {
             R"(qvx_scan_files_found{folder="/srv/backup"} 480)",
             R"(qvx_scan_files_read{folder="/srv/backup"} 479)",
             R"(qvx_scan_found_bytes{folder="/srv/backup"} 5000000000)",
             R"(qvx_scan_read_bytes{folder="/srv/backup"} 4999000000)",
             R"(qvx_scan_failures{folder="/srv/backup",reason="io_error"} 2)",
             R"(qvx_scan_failures{folder="/srv/backup",reason="access_denied"} 1)",
             R"(qvx_scan_failed_files{folder="/srv/backup"} 3)",
             R"(qvx_scan_failed_folders{folder="/srv/backup"} 0)",
             R"(qvx_scan_warnings{folder="/srv/backup"} 3)",
             R"(qvx_scan_warnings_by_reason{folder="/srv/backup",reason="slow_read"} 2)",
             R"(qvx_scan_warnings_by_reason{folder="/srv/backup",reason="shorter_than_listed"} 1)",
             R"(qvx_scan_skipped_folders{folder="/srv/backup"} 4)",
             R"(qvx_scan_cached_files{folder="/srv/backup"} 5)",
             R"(qvx_scan_duration_seconds{folder="/srv/backup"} 61.5)",
             R"(qvx_scan_running{folder="/srv/backup"} 0)",
             R"(qvx_scan_completed{folder="/srv/backup"} 1)",
             R"(qvx_scan_last_complete_end_time_seconds{folder="/srv/backup"} 1765000000)",
             R"(qvx_scan_first_start_time_seconds{folder="/srv/backup"} 1764999939)",
             R"(qvx_scan_exit_status{folder="/srv/backup"} 1)",
         })
        EXPECT_TRUE(hasLine(text, line)) << "missing: " << line << "\nin:\n" << text;
    // The version, for following a rollout: one series per folder, as each folder has a file of its own.
    EXPECT_NE(text.find("\nqvx_build_info{folder=\"/srv/backup\",version=\"1."), std::string::npos) << text;
    // Silent changes are reported only when the catalogue is in use.
    EXPECT_EQ(text.find("qvx_scan_silent_changes"), std::string::npos);
}

TEST(MetricsText, FolderNamesCannotBreakTheFormat)
{
    ScanSummary m = finishedScan();
    m.folder = std::string("/mnt/a\"b\\c\nd\xff", 13);
    const std::string text = MetricsText(m, {});
    EXPECT_TRUE(hasLine(text, "qvx_scan_files_found{folder=\"/mnt/a\\\"b\\\\c\\nd\xEF\xBF\xBD\"} 480"))
        << text;
}

// A stopped scan (a shutdown, a termination request) is no complete one: the last complete scan's
// figures and time stay, so that an alert on them does not resolve until a scan completes; only the
// run's exit status is its own. Before any scan completed, the stopped scan's figures are all there is.
TEST(MetricsText, AStoppedScanKeepsTheLastCompleteScansFigures)
{
    ScanSummary earlier = finishedScan();
    earlier.exitStatus = 1;
    const MetricsHistory history = MetricsHistoryIn(MetricsText(earlier, {}), "/srv/backup");

    ScanSummary stopped = finishedScan();
    stopped.failuresByReason = {};
    stopped.filesRead = 7;
    stopped.completed = false;
    stopped.endTime = 1'766'000'000;
    stopped.exitStatus = 130;
    const std::string text = MetricsText(stopped, history);
    for (const char* line : {
             R"(qvx_scan_failed_files{folder="/srv/backup"} 3)",
             R"(qvx_scan_files_read{folder="/srv/backup"} 479)",
             R"(qvx_scan_completed{folder="/srv/backup"} 1)",
             R"(qvx_scan_last_complete_end_time_seconds{folder="/srv/backup"} 1765000000)",
             R"(qvx_scan_exit_status{folder="/srv/backup"} 130)",
             R"(qvx_scan_running{folder="/srv/backup"} 0)",
         })
        EXPECT_TRUE(hasLine(text, line)) << "missing: " << line << "\nin:\n" << text;

    const std::string first = MetricsText(stopped, {});
    EXPECT_TRUE(hasLine(first, R"(qvx_scan_completed{folder="/srv/backup"} 0)")) << first;
    EXPECT_TRUE(hasLine(first, R"(qvx_scan_files_read{folder="/srv/backup"} 7)")) << first;
    EXPECT_EQ(first.find("last_complete"), std::string::npos) << first;
}

// While a scan runs, the figures of the last scan that ended stay as they were, so that an alert on them
// neither resolves nor fires anew during a long scan; the running scan's progress has figures of its own,
// and its end replaces the last scan's figures.
TEST(MetricsText, ACheckpointKeepsTheLastScansFiguresAndShowsItsOwnProgress)
{
    ScanSummary earlier = finishedScan();
    earlier.exitStatus = 1;
    const MetricsHistory history = MetricsHistoryIn(MetricsText(earlier, {}), "/srv/backup");

    ScanSummary running;
    running.folder = "/srv/backup";
    running.filesFound = 480;
    running.filesRead = 12;
    running.bytesRead = 1'000'000;
    running.durationSeconds = 60;
    running.endTime = 1'766'000'060;
    running.running = true;
    running.filesPlanned = 48; // a share of the tree, chosen by the catalogue
    running.bytesPlanned = 9'000'000;
    const std::string checkpoint = MetricsText(running, history);
    for (const char* line : {
             R"(qvx_scan_failed_files{folder="/srv/backup"} 3)",
             R"(qvx_scan_failures{folder="/srv/backup",reason="io_error"} 2)",
             R"(qvx_scan_files_read{folder="/srv/backup"} 479)",
             R"(qvx_scan_completed{folder="/srv/backup"} 1)",
             R"(qvx_scan_end_time_seconds{folder="/srv/backup"} 1765000000)",
             R"(qvx_scan_exit_status{folder="/srv/backup"} 1)",
             R"(qvx_scan_running{folder="/srv/backup"} 1)",
             R"(qvx_scan_running_start_time_seconds{folder="/srv/backup"} 1766000000)",
             R"(qvx_scan_running_update_time_seconds{folder="/srv/backup"} 1766000060)",
             R"(qvx_scan_running_files_read{folder="/srv/backup"} 12)",
             R"(qvx_scan_running_read_bytes{folder="/srv/backup"} 1000000)",
             R"(qvx_scan_running_planned_files{folder="/srv/backup"} 48)",
             R"(qvx_scan_running_planned_bytes{folder="/srv/backup"} 9000000)",
             R"(qvx_scan_running_failed_files{folder="/srv/backup"} 0)",
             R"(qvx_scan_last_complete_end_time_seconds{folder="/srv/backup"} 1765000000)",
             R"(qvx_scan_first_start_time_seconds{folder="/srv/backup"} 1764999939)",
         })
        EXPECT_TRUE(hasLine(checkpoint, line)) << "missing: " << line << "\nin:\n" << checkpoint;

    // The checkpoint hands the same figures on to the next one, and the scan's end replaces them.
    const MetricsHistory next = MetricsHistoryIn(checkpoint, "/srv/backup");
    EXPECT_EQ(next.lastScan, history.lastScan);
    running.running = false;
    running.completed = true;
    running.exitStatus = 0;
    const std::string ended = MetricsText(running, next);
    EXPECT_TRUE(hasLine(ended, R"(qvx_scan_failed_files{folder="/srv/backup"} 0)")) << ended;
    EXPECT_TRUE(hasLine(ended, R"(qvx_scan_running{folder="/srv/backup"} 0)")) << ended;
    EXPECT_TRUE(hasLine(ended, R"(qvx_scan_exit_status{folder="/srv/backup"} 0)")) << ended;
    EXPECT_TRUE(hasLine(ended, R"(qvx_scan_first_start_time_seconds{folder="/srv/backup"} 1764999939)"))
        << ended;
    EXPECT_EQ(ended.find("qvx_scan_running_"), std::string::npos) << ended;
}

// The first checkpoint of the first scan already records when watching began: a scan that never completes
// can then be told from one that has not had its time yet.
TEST(MetricsText, TheFirstCheckpointRecordsTheFirstStart)
{
    ScanSummary running;
    running.folder = "/srv/backup";
    running.endTime = 1'766'000'000;
    running.running = true;
    const std::string text = MetricsText(running, {});
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_first_start_time_seconds{folder="/srv/backup"} 1766000000)"))
        << text;
    EXPECT_EQ(text.find("qvx_scan_failed_files"), std::string::npos) << text;
    EXPECT_EQ(text.find("qvx_scan_exit_status"), std::string::npos) << text;
    EXPECT_EQ(text.find("planned"), std::string::npos) << text; // no plan, no planned figures
}

// Unreadable files are files that could not be opened or read: a folder that cannot be listed and a file
// whose content changed silently are counted apart.
TEST(MetricsText, FailedFilesAreOnlyFilesThatCannotBeRead)
{
    struct Case
    {
        const char* name;
        ScanSummary::ReasonCounts failures;
        std::int64_t folders;
        std::optional<std::int64_t> silent;
        std::int64_t files;
    };
    for (const Case& c : {
             Case{"files only", {{"io_error", 2}}, 0, std::nullopt, 2},
             Case{"a folder", {{"access_denied", 3}}, 1, std::nullopt, 2},
             Case{"silent changes", {{"content_changed", 2}, {"io_error", 1}}, 0, 2, 1},
             Case{"catalogue, nothing changed", {}, 0, 0, 0},
         }) {
        ScanSummary m = finishedScan();
        m.failuresByReason = c.failures;
        m.failedFolders = c.folders;
        m.silentChanges = c.silent;
        const std::string text = MetricsText(m, {});
        const std::string folder = "{folder=\"/srv/backup\"} ";
        EXPECT_TRUE(hasLine(text, "qvx_scan_failed_files" + folder + std::to_string(c.files)))
            << c.name << text;
        EXPECT_TRUE(hasLine(text, "qvx_scan_failed_folders" + folder + std::to_string(c.folders))) << c.name;
        if (c.silent)
            EXPECT_TRUE(hasLine(text, "qvx_scan_silent_changes" + folder + std::to_string(*c.silent)))
                << c.name;
        else
            EXPECT_EQ(text.find("qvx_scan_silent_changes"), std::string::npos) << c.name;
    }
}

// The same, from the findings as the scan counts them: a folder by its flag, a silent change by its reason.
TEST(MetricsText, FindingsAreCountedApartAsTheScanMeetsThem)
{
    ScanSummary m;
    m.folder = "/srv/backup";
    m.completed = true;
    qvx::ScanFinding unlisted("/srv/backup/locked", qvx::FindingReason::AccessDenied);
    unlisted.folder = true;
    qvx::ScanFinding partial("/srv/backup/partial", qvx::FindingReason::ListingFailed);
    partial.folder = true;
    for (const qvx::ScanFinding& finding :
         {unlisted, partial, qvx::ScanFinding("/srv/backup/a", qvx::FindingReason::AccessDenied),
          qvx::ScanFinding("/srv/backup/b", qvx::FindingReason::ContentChanged),
          qvx::ScanFinding("/srv/backup/c", qvx::FindingReason::SlowRead)})
        m.count(finding);
    const std::string text = MetricsText(m, {});
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_failed_files{folder="/srv/backup"} 1)")) << text;
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_failed_folders{folder="/srv/backup"} 2)")) << text;
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_silent_changes{folder="/srv/backup"} 1)")) << text;
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_failures{folder="/srv/backup",reason="access_denied"} 2)")) << text;
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_warnings{folder="/srv/backup"} 1)")) << text;
}

// A run that could not scan (exit status 2) says so, and leaves the last scan's figures as they were.
TEST(MetricsText, ARunThatCannotScanKeepsTheLastScansFigures)
{
    ScanSummary earlier = finishedScan();
    earlier.exitStatus = 1;
    const MetricsHistory history = MetricsHistoryIn(MetricsText(earlier, {}), "/srv/backup");
    const std::string text = NoScanMetricsText("/srv/backup", 1'767'000'000, 2, history);
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_exit_status{folder="/srv/backup"} 2)")) << text;
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_running{folder="/srv/backup"} 0)")) << text;
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_failed_files{folder="/srv/backup"} 3)")) << text;
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_last_complete_end_time_seconds{folder="/srv/backup"} 1765000000)"));
    // Never a scan before: the run starts the watch.
    EXPECT_TRUE(hasLine(NoScanMetricsText("/srv/backup", 1'767'000'000, 2, {}),
                        R"(qvx_scan_first_start_time_seconds{folder="/srv/backup"} 1767000000)"));
}

TEST(MetricsText, PassesPrometheusOwnCheck)
{
    if (std::system("command -v promtool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
    qvx::test::ScratchFolder scratch;
    ScanSummary m = finishedScan();
    m.silentChanges = 1;
    m.failedFolders = 1;
    m.exitStatus = 1;
    const MetricsHistory history = MetricsHistoryIn(MetricsText(m, {}), "/srv/backup");
    for (const bool running : {false, true}) {
        m.running = running;
        const auto file = scratch.path() / "check.prom";
        std::ofstream(file, std::ios::binary) << MetricsText(m, history);
        const std::string command = "promtool check metrics < '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << readFile(file);
    }
}

TEST(MetricsHistoryIn, ReadsOnlyItsOwnLinesForItsFolder)
{
    EXPECT_EQ(MetricsHistoryIn(MetricsText(finishedScan(), {}), "/srv/backup").lastCompleteEnd,
              1'765'000'000);
    EXPECT_EQ(
        MetricsHistoryIn("qvx_scan_last_complete_end_time_seconds{folder=\"x\"} 12\n", "x").lastCompleteEnd,
        12);
    for (const char* text : {"", "qvx_scan_last_complete_end_time_seconds 12\n",
                             "qvx_scan_last_complete_end_time_seconds{folder=\"x\"} -5\n",
                             "qvx_scan_last_complete_end_time_seconds{folder=\"x\"} 12abc\n",
                             "qvx_scan_last_complete_end_time_seconds{folder=\"y\"} 12\n",
                             "qvx_scan_last_complete_end_time_seconds_other{folder=\"x\"} 12\n"})
        EXPECT_EQ(MetricsHistoryIn(text, "x").lastCompleteEnd, std::nullopt) << text;

    // Another folder's figures, or figures with a line that is not ours, are not handed on.
    const std::string text = MetricsText(finishedScan(), {});
    EXPECT_FALSE(MetricsHistoryIn(text, "/srv/backup").lastScan.empty());
    EXPECT_TRUE(MetricsHistoryIn(text, "/srv/other").lastScan.empty());
    std::string foreign = text;
    foreign.insert(foreign.find("qvx_scan_files_read{"), "node_load1 7\n");
    EXPECT_TRUE(MetricsHistoryIn(foreign, "/srv/backup").lastScan.empty());
}

TEST(WriteMetricsFile, ReplacesTheFileAndRemembersTheLastCompleteScan)
{
    qvx::test::ScratchFolder scratch;
    const auto file = scratch.path() / "qvx.prom";
    std::string error;
    ASSERT_TRUE(WriteMetricsFile(file, finishedScan(), error)) << error;

    ScanSummary stopped = finishedScan();
    stopped.completed = false;
    stopped.endTime = 1'766'000'000;
    stopped.exitStatus = 130;
    ASSERT_TRUE(WriteMetricsFile(file, stopped, error)) << error;
    const std::string text = readFile(file);
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_completed{folder="/srv/backup"} 1)"));
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_exit_status{folder="/srv/backup"} 130)"));
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_last_complete_end_time_seconds{folder="/srv/backup"} 1765000000)"));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::others_read);
}

TEST(WriteMetricsFile, SaysWhyItCannotWrite)
{
    qvx::test::ScratchFolder scratch;
    std::string error;
    EXPECT_FALSE(WriteMetricsFile(scratch.path() / "missing" / "qvx.prom", finishedScan(), error));
    EXPECT_EQ(error, "No such file or directory");
}

} // namespace
