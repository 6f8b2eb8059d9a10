// One scan run from the console: failed paths to standard output as found, a live progress
// line on a terminal, and Ctrl+C as the Stop button.
#pragma once

#include "ConsoleFigures.h"
#include "HRTimer.h"
#include "ScanObserver.h"
#include "ScanState.h"

#include <chrono>
#include <filesystem>
#include <vector>

namespace qvx::cli {

class ConsoleScan : private ScanObserver
{
public:
    struct Settings
    {
        bool showProgress = false; // live progress line on standard error
        bool keepFailures = false; // keep the failed paths (for the log export)
        char pathEnd = '\n';       // what ends each failed path on standard output
    };

    explicit ConsoleScan(Settings settings) : m_settings(settings) {}

    // Runs both passes over root; false when a stop request ended the scan early.
    bool run(const std::filesystem::path& root);

    const ScanState& state() const { return m_state; }
    // The failed paths in the order found; empty unless keepFailures was set.
    const std::vector<std::filesystem::path>& failures() const { return m_failures; }
    // The closing line; the figures are refreshed for it, also after a stop.
    std::string summaryLine(bool stopped);

private:
    void folderQueued(const std::filesystem::path& folder) override;
    void fileFailed(const std::filesystem::path& file) override;
    void pumpEvents() override;

    void showLine(const std::string& line);
    void clearLine();
    std::uint32_t elapsedMs();

    Settings m_settings;
    ScanState m_state;
    ConsoleFigures m_figures;
    THighResTimer m_stopwatch;
    bool m_reading = false;
    std::int64_t m_foldersFound = 0;
    std::vector<std::filesystem::path> m_failures;
    std::chrono::steady_clock::time_point m_nextRefresh{};
    std::size_t m_shownLength = 0; // characters of the progress line now on the terminal
};

} // namespace qvx::cli
