// The window's scan figures as console text.
#include "validator/cli/ConsoleFigures.h"

#include "validator/core/ScanFigures.h"

namespace qvx::cli {

namespace {

// Files read so far against the files this scan reads, e.g. "12 / 480".
std::string filesText(const ScanState& state)
{
    return std::to_string(state.FilesProcessed) + " / " + std::to_string(state.filesToRead());
}

} // namespace

void ConsoleFigures::refresh(const ScanState& state, std::uint32_t elapsedMs)
{
    // Rebuilt only here; progressLine and summaryLine show this text as of the last refresh.
    m_kbProcessed = BytesToKBytes(state.BytesProcessed) + " / " + BytesToKBytes(state.bytesToRead());
    RunningFigures figures = ComputeRunningFigures(elapsedMs, state.BytesProcessed, state.bytesToRead());
    m_timeRunning = std::move(figures.timeRunning);
    // An empty figure keeps the previous text, so the line goes on showing the last known speed
    // instead of falling back.
    if (figures.readSpeed)
        m_readSpeed = std::move(*figures.readSpeed);
    if (figures.timeRemaining)
        m_timeRemaining = std::move(*figures.timeRemaining);
}

std::string ConsoleFigures::progressLine(const ScanState& state) const
{
    // Only the percentage and the file counts come fresh from state; the bytes, speed and times
    // are those of the last refresh.
    return std::to_string(PercentDone(state.BytesProcessed, state.bytesToRead())) + "% | " +
           filesText(state) + " files | " + m_kbProcessed + " | " + m_readSpeed + " | " + m_timeRunning +
           " running | " + m_timeRemaining + " left";
}

std::string ConsoleFigures::countingLine(std::int64_t foldersFound, const ScanState& state)
{
    return "Counting: " + std::to_string(foldersFound) + " folders, " + std::to_string(state.FilesTotal) +
           " files found";
}

std::string ConsoleFigures::summaryLine(const ScanState& state, bool stopped) const
{
    // Unlike the progress line, no time left is shown here.
    return std::string(stopped ? "Scan stopped: " : "Scan complete: ") + filesText(state) + " files, " +
           m_kbProcessed + ", " + m_readSpeed + ", " + m_timeRunning +
           ", failures: " + std::to_string(state.FailureCount);
}

} // namespace qvx::cli
