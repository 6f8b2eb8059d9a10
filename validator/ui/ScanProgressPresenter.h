// The scan's progress seen from outside the window: the window title carries the percentage while a
// scan runs ("37% – Quorvex") and its outcome afterwards, and a scan that ends while the user is
// looking elsewhere is announced by a desktop notification. The window's own figures are not touched.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>

class QWidget;

namespace qvx {

class DesktopNotifier;

struct ScanOutcome
{
    bool stopped = false;
    qint32 filesProcessed = 0;
    qint32 filesTotal = 0;
    qint32 failures = 0;
    // Stopped before the reading began: the files were still being counted.
    bool whileCounting = false;
    qint32 warnings = 0;
    // Failures whose content changed with its size and time kept (counted among the failures).
    qint32 silentChanges = 0;
    // Files found that the scan's plan left for later scans (filesTotal counts only what it meant to read).
    qint32 filesLeftForLater = 0;
};

class ScanProgressPresenter
{
public:
    ScanProgressPresenter(QWidget* window, const QString& programTitle,
                          std::unique_ptr<DesktopNotifier> notifier);
    ~ScanProgressPresenter();

    void scanStarted();
    void showProgress(int percent);
    void scanEnded(const ScanOutcome& outcome);

    // Scans shorter than this end without a notification; the user has hardly looked away.
    void setNotifyAfter(std::chrono::milliseconds duration) { m_notifyAfter = duration; }
    void setNotifier(std::unique_ptr<DesktopNotifier> notifier);

    // The texts, for the title and the notification.
    static QString outcomeTitle(const ScanOutcome& outcome);
    static QString outcomeMessage(const ScanOutcome& outcome);
    // The one line the window keeps after a scan: how it ended, what was read, what was found.
    static QString outcomeLine(const ScanOutcome& outcome);
    // A count with its thousands apart ("70 520", no-break spaces).
    static QString count(qint64 number);

private:
    QPointer<QWidget> m_window;
    QString m_programTitle;
    std::unique_ptr<DesktopNotifier> m_notifier;
    QElapsedTimer m_running;
    std::chrono::milliseconds m_notifyAfter{std::chrono::seconds(10)};
};

} // namespace qvx
