/*
 * Writes a scan's figures onto the window's labels and gauge; each show method sets only its own
 * labels, so the caller picks what to refresh on each update. Two pieces of state spare needless
 * work: the processed count last written, compared before writing it again, and whether reading
 * has begun, which holds back the time figures. reset() restores both along with the texts.
 * Warnings and the catalogue summary share the failures label's tooltip, so the one shown last is
 * the one seen.
 */
#include "validator/ui/ScanFiguresView.h"

#include "validator/core/ScanFigures.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QString>

namespace qvx {

namespace {

// The class has no tr of its own, so its texts are looked up here with the class's name as the
// translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("qvx::ScanFiguresView", text);
}

QString ofTotal(const QString& done, const QString& total)
{
    // For example, ofTotal("3", "10") gives "3 / 10".
    return done + QStringLiteral(" / ") + total;
}

// Shown where a figure cannot be told yet.
const QString kNoFigure = QStringLiteral("\u2014");
// Reading shorter than this (one second) gives no speed or time remaining worth showing;
// showRunning writes kNoFigure instead.
constexpr std::uint32_t kLeastMeasuredMs = 1000;

QString kilobytes(std::int64_t bytes)
{
    return QString::fromStdString(BytesToKBytes(bytes));
}

} // namespace

ScanFiguresView::ScanFiguresView(const Labels& labels) : m_labels(labels) {}

void ScanFiguresView::reset()
{
    const Labels& l = m_labels;
    l.filesProcessed->setText(QStringLiteral("0 / 0"));
    l.kbProcessed->setText(QStringLiteral("0 KB / 0 KB"));
    l.readSpeed->setText(QStringLiteral("0 KB/s"));
    l.timeRunning->setText(QStringLiteral("00:00:00"));
    l.timeRemaining->setText(QStringLiteral("00:00:00"));
    l.currentFile->setText(QStringLiteral("N/A"));
    l.failures->setText(QStringLiteral("0"));
    l.failures->setToolTip({});
    l.scanning->setText(QStringLiteral("N/A"));
    l.filesProcessed->setToolTip({});
    m_readingShown = false;
    // -1 makes the next showFiles write its text, even when zero files have been processed.
    m_shownFilesProcessed = -1;
}

void ScanFiguresView::showFolder(const QString& folder)
{
    m_labels.scanning->setText(folder);
}

void ScanFiguresView::showReadingStarted(std::size_t folders)
{
    m_labels.scanning->setText(QString::number(folders) + QStringLiteral(" folders"));
    m_readingShown = true;
}

void ScanFiguresView::showCurrentFile(const QString& file)
{
    m_labels.currentFile->setText(file);
}

void ScanFiguresView::showNoCurrentFile()
{
    m_labels.currentFile->setText(QStringLiteral("N/A"));
}

void ScanFiguresView::showFiles(const ScanState& figures)
{
    // Only a change in the processed count rewrites the label; the total is written along with it.
    if (figures.FilesProcessed == m_shownFilesProcessed)
        return;
    m_shownFilesProcessed = figures.FilesProcessed;
    m_labels.filesProcessed->setText(
        ofTotal(QString::number(figures.FilesProcessed), QString::number(figures.filesToRead())));
}

void ScanFiguresView::showFailures(const ScanState& figures)
{
    m_labels.failures->setText(QString::number(figures.FailureCount));
}

// Said where it takes no room: warnings are no failures, so the figure's tooltip tells of them.
void ScanFiguresView::showWarnings(const ScanState& figures)
{
    QLabel* failures = m_labels.failures;
    // With 0 the tooltip is cleared, with 1 it takes the singular text, with 5 it reads "Besides,
    // 5 warnings: …".
    if (figures.WarningCount == 0)
        failures->setToolTip({});
    else if (figures.WarningCount == 1)
        failures->setToolTip(tr("Besides, 1 warning: listed in the log, not counted here."));
    else
        failures->setToolTip(
            tr("Besides, %1 warnings: listed in the log, not counted here.").arg(figures.WarningCount));
}

bool ScanFiguresView::showPercent(int percent)
{
    QProgressBar* gauge = m_labels.gauge;
    // An unchanged percent leaves the gauge untouched and returns false, so the caller knows no
    // paint is due; asking for 42 twice gives true, then false.
    if (percent == gauge->value())
        return false;
    // QProgressBar paints itself at once whenever its value moves visibly, each time flushing the
    // window. Marked for painting instead, it is painted with the other figures.
    gauge->setUpdatesEnabled(false);
    gauge->setValue(percent);
    // Turning updates back on schedules a paint instead of painting at once.
    gauge->setUpdatesEnabled(true);
    return true;
}

void ScanFiguresView::showKBProcessed(const ScanState& figures)
{
    m_labels.kbProcessed->setText(
        ofTotal(kilobytes(figures.BytesProcessed), kilobytes(figures.bytesToRead())));
}

void ScanFiguresView::showRunning(std::uint32_t elapsedMs, const ScanState& figures)
{
    // Until the counting pass is over, the time labels keep the texts reset() gave them.
    if (!m_readingShown)
        return;
    // The speed and time remaining come back optional; a missing one leaves that label's previous
    // text.
    const RunningFigures running =
        ComputeRunningFigures(elapsedMs, figures.BytesProcessed, figures.bytesToRead());
    m_labels.timeRunning->setText(QString::fromStdString(running.timeRunning));
    // At 800 ms with part still unread, both speed and remaining show the dash; at 800 ms with
    // everything read, the remaining time is still written when present; at 1500 ms both come from
    // running.
    const bool measured = elapsedMs >= kLeastMeasuredMs;
    if (!measured)
        m_labels.readSpeed->setText(kNoFigure);
    else if (running.readSpeed)
        m_labels.readSpeed->setText(QString::fromStdString(*running.readSpeed));
    // Nothing left to read needs no measure.
    if (!measured && figures.BytesProcessed < figures.bytesToRead())
        m_labels.timeRemaining->setText(kNoFigure);
    else if (running.timeRemaining)
        m_labels.timeRemaining->setText(QString::fromStdString(*running.timeRemaining));
}

void ScanFiguresView::showStopped()
{
    m_labels.timeRemaining->setText(tr("Stopped"));
    // These texts stay until the next reset().
    m_labels.currentFile->setText(tr("None: the scan was stopped"));
}

// Said where it takes no room: the figures and their captions are fixed.
void ScanFiguresView::showCachedFiles(const ScanState& figures)
{
    // No cached files leaves the tooltip as reset() or an earlier call left it.
    if (figures.CachedFiles == 1)
        m_labels.filesProcessed->setToolTip(
            tr("1 file could not be read past the system's cache: its file system refuses it."));
    else if (figures.CachedFiles > 1)
        m_labels.filesProcessed->setToolTip(
            tr("%1 files could not be read past the system's cache: their file system refuses it.")
                .arg(figures.CachedFiles));
}

void ScanFiguresView::showCatalogueSummary(const QString& summary)
{
    // This replaces whatever showWarnings put on the failures tooltip.
    m_labels.failures->setToolTip(summary);
}

} // namespace qvx
