/*
 * Turns a scan's start, progress and end into the window's title, and into a desktop notice when
 * the user was not looking at a long scan. scanStarted starts a timer and shows 0%, and
 * showProgress rewrites the title with each percent. scanEnded writes the outcome's title, then
 * notifies only when a notifier is set, the window is not active and the timer has run at least
 * m_notifyAfter. The static functions build the title, the notice and a one-line summary from a
 * ScanOutcome, with count() grouping digits. A null window skips every title change.
 */
#include "validator/ui/ScanProgressPresenter.h"

#include "validator/ui/DesktopNotifier.h"

#include <QCoreApplication>
#include <QWidget>

namespace qvx {

namespace {

// Texts here are looked up under "ScanProgressPresenter" as the translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("ScanProgressPresenter", text);
}

QString counted(qint64 number, const char* one, const char* many)
{
    // Exactly 1 picks the singular text; any other number fills %1 with count()'s grouping, so
    // 1200 failures reads "1 200 failures".
    return number == 1 ? tr(one) : tr(many).arg(ScanProgressPresenter::count(number));
}

// ", 3 failures (2 silent changes), 1 warning": what was found, when anything was.
QString findingsPart(const ScanOutcome& outcome)
{
    QString part;
    if (outcome.failures > 0)
        part += QStringLiteral(", ") + counted(outcome.failures, "1 failure", "%1 failures");
    if (outcome.silentChanges > 0)
        part += QStringLiteral(" (") +
                counted(outcome.silentChanges, "1 silent change", "%1 silent changes") + QLatin1Char(')');
    if (outcome.warnings > 0)
        part += QStringLiteral(", ") + counted(outcome.warnings, "1 warning", "%1 warnings");
    return part;
}

} // namespace

QString ScanProgressPresenter::count(qint64 number)
{
    // Digits are grouped in threes from the right with no-break spaces, working leftward so that
    // earlier positions stay valid: "1234567" becomes "1234 567", then "1 234 567". at > 0 keeps a
    // space from leading, and the sign is put back in front afterwards.
    QString digits = QString::number(number < 0 ? -number : number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QChar(0x00A0));
    return number < 0 ? QLatin1Char('-') + digits : digits;
}

QString ScanProgressPresenter::outcomeLine(const ScanOutcome& outcome)
{
    QString line;
    // The order decides the case: a stop comes first, then failures, then files left for later,
    // then an empty folder, then a full read; 10 files read with 2 failures gives "Done: 10 files
    // read, 2 failures".
    if (outcome.stopped && outcome.whileCounting)
        line = tr("Stopped while the files were being counted");
    else if (outcome.stopped)
        line =
            tr("Stopped after %1 of %2 files").arg(count(outcome.filesProcessed), count(outcome.filesTotal));
    else if (outcome.failures > 0)
        line = tr("Done: %1").arg(counted(outcome.filesProcessed, "1 file read", "%1 files read"));
    else if (outcome.filesLeftForLater > 0)
        line = tr("Done: %1, %2 left for later scans")
                   .arg(counted(outcome.filesProcessed, "1 file read", "%1 files read"),
                        count(outcome.filesLeftForLater));
    else if (outcome.filesTotal == 0)
        line = tr("Done: the folder holds no files");
    else
        line = outcome.filesTotal == 1 ? tr("Done: the one file read")
                                       : tr("Done: all %1 files read").arg(count(outcome.filesTotal));
    // The findings are appended in every case, so a stopped scan lists its failures too.
    return line + findingsPart(outcome);
}

ScanProgressPresenter::ScanProgressPresenter(QWidget* window, const QString& programTitle,
                                             std::unique_ptr<DesktopNotifier> notifier)
    : m_window(window), m_programTitle(programTitle), m_notifier(std::move(notifier))
{
}

ScanProgressPresenter::~ScanProgressPresenter() = default;

void ScanProgressPresenter::setNotifier(std::unique_ptr<DesktopNotifier> notifier)
{
    m_notifier = std::move(notifier);
}

void ScanProgressPresenter::scanStarted()
{
    m_running.start();
    showProgress(0);
}

void ScanProgressPresenter::showProgress(int percent)
{
    if (m_window)
        m_window->setWindowTitle(QStringLiteral("%1% \u2013 %2").arg(percent).arg(m_programTitle));
}

void ScanProgressPresenter::scanEnded(const ScanOutcome& outcome)
{
    if (m_window)
        m_window->setWindowTitle(outcomeTitle(outcome) + QStringLiteral(" \u2013 ") + m_programTitle);
    // An active window means the title is in sight, so no notice is sent.
    const bool watched = m_window && m_window->isActiveWindow();
    // Without a scanStarted since the last end, the timer is invalid and no notice goes out; the
    // elapsed milliseconds are compared with m_notifyAfter's count.
    const bool longEnough = m_running.isValid() && m_running.elapsed() >= m_notifyAfter.count();
    // Invalidating the timer means a second end without a new start cannot notify again.
    m_running.invalidate();
    if (m_notifier && !watched && longEnough)
        m_notifier->notify(m_programTitle + QStringLiteral(": ") + outcomeTitle(outcome),
                           outcomeMessage(outcome));
}

QString ScanProgressPresenter::outcomeTitle(const ScanOutcome& outcome)
{
    // The cases are tried in the same order as in outcomeLine, but the failure count here is
    // written without count()'s grouping.
    if (outcome.stopped)
        return tr("Stopped");
    if (outcome.failures == 0 && outcome.filesLeftForLater > 0)
        return tr("Done, all planned read");
    if (outcome.failures == 0)
        return tr("Done, all read");
    return outcome.failures == 1 ? tr("Done, 1 failure") : tr("Done, %1 failures").arg(outcome.failures);
}

// This is the notice's body, in sentences, with numbers written plainly and not grouped.
QString ScanProgressPresenter::outcomeMessage(const ScanOutcome& outcome)
{
    if (outcome.stopped)
        return tr("The scan was stopped after %1 of %2 files.")
            .arg(outcome.filesProcessed)
            .arg(outcome.filesTotal);
    // An empty folder is reported only when nothing failed; otherwise the last sentence tells of
    // the failures.
    if (outcome.failures == 0 && outcome.filesTotal == 0)
        return tr("The folder holds no files.");
    if (outcome.failures == 0 && outcome.filesLeftForLater > 0)
        return tr("All %1 files planned were read from first to last byte; %2 are left for later scans.")
            .arg(outcome.filesTotal)
            .arg(outcome.filesLeftForLater);
    if (outcome.failures == 0)
        return outcome.filesTotal == 1
                   ? tr("The one file was read from first to last byte.")
                   : tr("All %1 files were read from first to last byte.").arg(outcome.filesTotal);
    return tr("%1 of %2 files could not be read; the log lists them.")
        .arg(outcome.failures)
        .arg(outcome.filesTotal);
}

} // namespace qvx
