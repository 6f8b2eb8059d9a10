// One scan run from the console.
#include "ConsoleScan.h"

#include "Console.h"
#include "ScanWalker.h"

#include <algorithm>
#include <cstdio>

namespace qvx::cli {

namespace {

// A few refreshes a second read smoothly and cost nothing measurable.
constexpr std::chrono::milliseconds RefreshInterval{250};

} // namespace

bool ConsoleScan::run(const std::filesystem::path& root)
{
    m_state = ScanState{};
    m_foldersFound = 0;
    m_reading = false;
    ScanWalker walker(m_state, *this);
    walker.FoldersToSL(root, m_state.FolderList);
    if (m_state.StopRequested) {
        clearLine();
        return false;
    }
    m_stopwatch.Start();
    m_reading = true;
    const bool completed = walker.ReadingPass();
    clearLine();
    return completed;
}

std::string ConsoleScan::summaryLine(bool stopped)
{
    m_figures.refresh(m_state, m_reading ? elapsedMs() : 0);
    return m_figures.summaryLine(m_state, stopped);
}

void ConsoleScan::folderQueued(const std::filesystem::path&)
{
    ++m_foldersFound;
}

void ConsoleScan::fileFailed(const std::filesystem::path& file)
{
    // The path goes to standard output, which may be the same terminal: take the progress
    // line away first; the next refresh draws it again below.
    clearLine();
    WritePathLine(file, m_settings.pathEnd);
    if (m_settings.keepFailures)
        m_failures.push_back(file);
}

void ConsoleScan::pumpEvents()
{
    if (StopSignalled())
        m_state.StopRequested = true;
    if (!m_settings.showProgress)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextRefresh)
        return;
    m_nextRefresh = now + RefreshInterval;
    if (m_reading) {
        m_figures.refresh(m_state, elapsedMs());
        showLine(m_figures.progressLine(m_state));
    } else {
        showLine(ConsoleFigures::countingLine(m_foldersFound, m_state));
    }
}

std::uint32_t ConsoleScan::elapsedMs()
{
    m_stopwatch.Stop();
    return m_stopwatch.ElapsedMs();
}

void ConsoleScan::showLine(const std::string& line)
{
    // Overwrite the previous line in place; blanks wipe what a longer one left behind. A line
    // that wrapped could not be overwritten, so it is cut to the terminal's width.
    const std::size_t columns = static_cast<std::size_t>(std::max(StandardErrorColumns() - 1, 1));
    std::string text = "\r" + line.substr(0, columns);
    const std::size_t shown = text.size() - 1;
    if (shown < m_shownLength)
        text.append(m_shownLength - shown, ' ');
    m_shownLength = shown;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void ConsoleScan::clearLine()
{
    if (m_shownLength == 0)
        return;
    const std::string text = "\r" + std::string(m_shownLength, ' ') + "\r";
    m_shownLength = 0;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace qvx::cli
