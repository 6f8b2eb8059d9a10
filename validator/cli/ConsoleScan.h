// One scan run from the console: failed paths (or their reasons, or JSON) to standard output as
// found, a live progress line on a terminal, and Ctrl+C as the Stop button.
#pragma once

#include "validator/cli/ConsoleFigures.h"
#include "validator/core/ScanEngine.h"
#include "validator/core/ScanState.h"
#include "validator/report/CsvReport.h"
#include "validator/report/ScanSummary.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qvx::cli {

class ConsoleScan
{
public:
    // What standard output gets of each finding.
    enum class Output
    {
        Paths,   // the failed paths only (warnings are left out: scripts take every line as a failure)
        Reasons, // path, tab, reason text, for failures and warnings
        Json,    // one JSON object per finding
    };

    struct Settings
    {
        bool showProgress = false; // live progress line on standard error
        bool showInfoNotes = true; // notes that are no warning, on standard error (warnings always)
        bool keepFailures = false; // keep the failed paths (for the log export)
        bool keepFindings = false; // keep every finding as a report entry (for the CSV export)
        char pathEnd = '\n';       // what ends each failed path on standard output
        Output output = Output::Paths;
        ScanSettings scan; // how files are read
    };

    explicit ConsoleScan(Settings settings) : m_settings(settings) {}

    // Called every interval while a scan runs, e.g. to save its figures.
    void setCheckpoint(std::function<void()> checkpoint, std::chrono::milliseconds interval)
    {
        m_checkpoint = std::move(checkpoint);
        m_checkpointInterval = interval;
    }

    // Runs both passes over root; false when a stop request ended the scan early. Returns soon
    // after a stop request, even while a reader is held by the system.
    bool run(const std::filesystem::path& root);

    const ScanState& state() const { return m_state; }
    // The failed paths in the order of the listing; empty unless keepFailures was set.
    const std::vector<std::filesystem::path>& failures() const { return m_failures; }
    // Every failure and warning in the order of the listing; empty unless keepFindings was set.
    const std::vector<report::ReportEntry>& findings() const { return m_findings; }
    // Counts by reason of everything reported so far, with the scan's figures.
    report::ScanSummary summary() const;
    // The closing line; the figures are refreshed for it, also after a stop.
    std::string summaryLine(bool stopped);
    // Time spent reading so far (zero while counting).
    double elapsedSeconds() const { return m_reading ? m_engine.elapsedMs() / 1000.0 : 0.0; }
    // "3 files could not be read past the system's cache ...", or nothing when every file was
    // read from the device (or the cache was allowed).
    std::string cachedFilesLine() const;
    // The line that tells how many FIFOs, sockets and devices were found and not read; empty when none.
    std::string specialFilesLine() const;

private:
    void apply(ScanUpdate& update);
    // Appends what standard output gets of the finding to out.
    void describe(const ScanFinding& finding, std::string& out) const;
    void showLine(const std::string& line);
    void clearLine();

    Settings m_settings;
    ScanEngine m_engine;
    ScanState m_state;
    ConsoleFigures m_figures;
    bool m_reading = false;
    std::int64_t m_foldersFound = 0;
    std::vector<std::filesystem::path> m_failures;
    std::vector<report::ReportEntry> m_findings;
    report::ScanSummary m_summary;
    std::chrono::steady_clock::time_point m_nextRefresh{};
    std::function<void()> m_checkpoint;
    std::chrono::milliseconds m_checkpointInterval{};
    std::chrono::steady_clock::time_point m_nextCheckpoint{};
    std::size_t m_shownLength = 0; // characters of the progress line now on the terminal
};

} // namespace qvx::cli
