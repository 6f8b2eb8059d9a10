// The window's scan figures as console text: the live progress line and the closing summary.
#pragma once

#include "validator/core/ScanState.h"

#include <cstdint>
#include <string>

namespace qvx::cli {

class ConsoleFigures
{
public:
    // Rebuilds the time-dependent figures as the window's refresh does: the speed and the time
    // remaining keep their last text until a millisecond has passed and a byte has been read.
    void refresh(const ScanState& state, std::uint32_t elapsedMs);

    // "33% | 12 / 480 files | 977 KB / 2930 KB | 488 KB/s | 00:00:02 running | 00:00:04 left"
    std::string progressLine(const ScanState& state) const;
    // "Counting: 12 folders, 345 files found" (while the tree is being listed)
    static std::string countingLine(std::int64_t foldersFound, const ScanState& state);
    // "Scan complete: 480 / 480 files, 2930 KB / 2930 KB, 488 KB/s, 00:00:02, failures: 3"
    // ("Scan stopped: ..." when it was stopped).
    std::string summaryLine(const ScanState& state, bool stopped) const;

private:
    std::string m_kbProcessed = "0 KB / 0 KB";
    std::string m_readSpeed = "0 KB/s";
    std::string m_timeRunning = "00:00:00";
    std::string m_timeRemaining = "00:00:00";
};

} // namespace qvx::cli
