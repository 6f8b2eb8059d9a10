// One scan run from the console: failed paths to standard output as found, a live progress
// line on a terminal, and Ctrl+C as the Stop button.
#pragma once

#include "ConsoleFigures.h"
#include "ScanEngine.h"
#include "ScanState.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace qvx::cli {

class ConsoleScan
{
public:
    struct Settings
    {
        bool showProgress = false; // live progress line on standard error
        bool keepFailures = false; // keep the failed paths (for the log export)
        char pathEnd = '\n';       // what ends each failed path on standard output
        ScanSettings scan;         // how files are read
    };

    explicit ConsoleScan(Settings settings) : m_settings(settings) {}

    // Runs both passes over root; false when a stop request ended the scan early. Returns soon
    // after a stop request, even while a reader is held by the system.
    bool run(const std::filesystem::path& root);

    const ScanState& state() const { return m_state; }
    // The failed paths in the order of the listing; empty unless keepFailures was set.
    const std::vector<std::filesystem::path>& failures() const { return m_failures; }
    // The closing line; the figures are refreshed for it, also after a stop.
    std::string summaryLine(bool stopped);
    // "3 files could not be read past the system's cache ...", or nothing when every file was
    // read from the device (or the cache was allowed).
    std::string cachedFilesLine() const;

private:
    void apply(ScanUpdate& update);
    void showLine(const std::string& line);
    void clearLine();

    Settings m_settings;
    ScanEngine m_engine;
    ScanState m_state;
    ConsoleFigures m_figures;
    bool m_reading = false;
    std::int64_t m_foldersFound = 0;
    std::vector<std::filesystem::path> m_failures;
    std::chrono::steady_clock::time_point m_nextRefresh{};
    std::size_t m_shownLength = 0; // characters of the progress line now on the terminal
};

} // namespace qvx::cli
