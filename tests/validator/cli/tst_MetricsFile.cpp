// The monitoring file of qvx-cli: what node_exporter's textfile collector and Prometheus read.
#include "tests/support/ScratchFolder.h"
#include "validator/cli/MetricsFile.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

using qvx::cli::LastCompleteEndIn;
using qvx::cli::MetricsText;
using qvx::cli::WriteMetricsFile;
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
    const std::string text = MetricsText(finishedScan(), std::nullopt);
    for (const char* line : {
             R"(qvx_scan_files_found{folder="/srv/backup"} 480)",
             R"(qvx_scan_files_read{folder="/srv/backup"} 479)",
             R"(qvx_scan_bytes_found{folder="/srv/backup"} 5000000000)",
             R"(qvx_scan_failures{folder="/srv/backup",reason="io_error"} 2)",
             R"(qvx_scan_failures{folder="/srv/backup",reason="access_denied"} 1)",
             R"(qvx_scan_failed_files{folder="/srv/backup"} 3)",
             R"(qvx_scan_warnings{folder="/srv/backup"} 3)",
             R"(qvx_scan_warnings_by_reason{folder="/srv/backup",reason="slow_read"} 2)",
             R"(qvx_scan_warnings_by_reason{folder="/srv/backup",reason="shorter_than_listed"} 1)",
             R"(qvx_scan_skipped_folders{folder="/srv/backup"} 4)",
             R"(qvx_scan_cached_files{folder="/srv/backup"} 5)",
             R"(qvx_scan_duration_seconds{folder="/srv/backup"} 61.5)",
             R"(qvx_scan_running{folder="/srv/backup"} 0)",
             R"(qvx_scan_completed{folder="/srv/backup"} 1)",
             R"(qvx_scan_last_complete_end_time_seconds{folder="/srv/backup"} 1765000000)",
         })
        EXPECT_TRUE(hasLine(text, line)) << "missing: " << line << "\nin:\n" << text;
    // Silent changes are reported only when the catalogue is in use.
    EXPECT_EQ(text.find("qvx_scan_silent_changes"), std::string::npos);
}

TEST(MetricsText, FolderNamesCannotBreakTheFormat)
{
    ScanSummary m = finishedScan();
    m.folder = std::string("/mnt/a\"b\\c\nd\xff", 13);
    const std::string text = MetricsText(m, std::nullopt);
    EXPECT_TRUE(hasLine(text, "qvx_scan_files_found{folder=\"/mnt/a\\\"b\\\\c\\nd\xEF\xBF\xBD\"} 480"))
        << text;
}

TEST(MetricsText, AStoppedScanKeepsTheLastCompleteScansTime)
{
    ScanSummary stopped = finishedScan();
    stopped.completed = false;
    stopped.endTime = 1'766'000'000;
    EXPECT_TRUE(hasLine(MetricsText(stopped, 1'765'000'000),
                        R"(qvx_scan_last_complete_end_time_seconds{folder="/srv/backup"} 1765000000)"));
    EXPECT_EQ(MetricsText(stopped, std::nullopt).find("last_complete"), std::string::npos);
}

TEST(MetricsText, PassesPrometheusOwnCheck)
{
    if (std::system("command -v promtool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
    qvx::test::ScratchFolder scratch;
    ScanSummary m = finishedScan();
    m.silentChanges = 1;
    for (const bool running : {false, true}) {
        m.running = running;
        const auto file = scratch.path() / "check.prom";
        std::ofstream(file, std::ios::binary) << MetricsText(m, 1'764'000'000);
        const std::string command = "promtool check metrics < '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << readFile(file);
    }
}

TEST(LastCompleteEndIn, ReadsOnlyItsOwnLine)
{
    EXPECT_EQ(LastCompleteEndIn(MetricsText(finishedScan(), std::nullopt)), 1'765'000'000);
    for (const char* text : {"", "qvx_scan_last_complete_end_time_seconds 12\n",
                             "qvx_scan_last_complete_end_time_seconds{folder=\"x\"} -5\n",
                             "qvx_scan_last_complete_end_time_seconds{folder=\"x\"} 12abc\n",
                             "qvx_scan_last_complete_end_time_seconds_other{folder=\"x\"} 12\n"})
        EXPECT_EQ(LastCompleteEndIn(text), std::nullopt) << text;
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
    ASSERT_TRUE(WriteMetricsFile(file, stopped, error)) << error;
    const std::string text = readFile(file);
    EXPECT_TRUE(hasLine(text, R"(qvx_scan_completed{folder="/srv/backup"} 0)"));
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
