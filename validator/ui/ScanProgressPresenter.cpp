#include "validator/ui/ScanProgressPresenter.h"

#include "validator/ui/DesktopNotifier.h"

#include <QCoreApplication>
#include <QWidget>

namespace qvx {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ScanProgressPresenter", text);
}

} // namespace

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
    const bool watched = m_window && m_window->isActiveWindow();
    const bool longEnough = m_running.isValid() && m_running.elapsed() >= m_notifyAfter.count();
    m_running.invalidate();
    if (m_notifier && !watched && longEnough)
        m_notifier->notify(m_programTitle + QStringLiteral(": ") + outcomeTitle(outcome),
                           outcomeMessage(outcome));
}

QString ScanProgressPresenter::outcomeTitle(const ScanOutcome& outcome)
{
    if (outcome.stopped)
        return tr("Stopped");
    if (outcome.failures == 0)
        return tr("Done, all read");
    return outcome.failures == 1 ? tr("Done, 1 failure") : tr("Done, %1 failures").arg(outcome.failures);
}

QString ScanProgressPresenter::outcomeMessage(const ScanOutcome& outcome)
{
    if (outcome.stopped)
        return tr("The scan was stopped after %1 of %2 files.")
            .arg(outcome.filesProcessed)
            .arg(outcome.filesTotal);
    if (outcome.failures == 0 && outcome.filesTotal == 0)
        return tr("The folder holds no files.");
    if (outcome.failures == 0)
        return outcome.filesTotal == 1
                   ? tr("The one file was read from first to last byte.")
                   : tr("All %1 files were read from first to last byte.").arg(outcome.filesTotal);
    return tr("%1 of %2 files could not be read; the log lists them.")
        .arg(outcome.failures)
        .arg(outcome.filesTotal);
}

} // namespace qvx
