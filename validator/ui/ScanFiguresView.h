// The live figures of the window's scan as text on their labels: files and kilobytes out of those
// found, read speed, time running and remaining, the folder or file at hand, the failures and the
// gauge, with what takes no room of its own (warnings, files read through the cache, what the
// catalogue found) in the tooltips. The labels are the window's.
#pragma once

#include "validator/core/ScanState.h"

#include <cstdint>

class QLabel;
class QProgressBar;
class QString;

namespace qvx {

class ScanFiguresView
{
public:
    struct Labels
    {
        QLabel* filesProcessed = nullptr;
        QLabel* kbProcessed = nullptr;
        QLabel* readSpeed = nullptr;
        QLabel* timeRunning = nullptr;
        QLabel* timeRemaining = nullptr;
        QLabel* currentFile = nullptr;
        QLabel* failures = nullptr;
        QLabel* scanning = nullptr;
        QProgressBar* gauge = nullptr;
    };

    explicit ScanFiguresView(const Labels& labels);

    // The texts of a scan that has not begun, tooltips cleared; the gauge is left alone.
    void reset();
    void showFolder(const QString& folder);
    // The counting pass is over; `folders` were found below the scanned one.
    void showReadingStarted(std::size_t folders);
    bool readingShown() const { return m_readingShown; }
    void showCurrentFile(const QString& file);
    void showNoCurrentFile();
    void showFiles(const ScanState& figures);
    void showFailures(const ScanState& figures);
    void showWarnings(const ScanState& figures);
    // Sets the gauge; false when it shows that percent already.
    bool showPercent(int percent);
    void showKBProcessed(const ScanState& figures);
    // The time-dependent figures after `elapsedMs` of reading; nothing before reading began. The speed
    // and the time remaining wait for a whole second of reading: a shorter one tells nothing ("—").
    void showRunning(std::uint32_t elapsedMs, const ScanState& figures);
    // After a Stop: the time remaining and the current file say so instead of keeping their last texts.
    void showStopped();
    void showCachedFiles(const ScanState& figures);
    void showCatalogueSummary(const QString& summary);

private:
    Labels m_labels;
    bool m_readingShown = false;
    std::int32_t m_shownFilesProcessed = -1;
};

} // namespace qvx
