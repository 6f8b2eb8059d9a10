// qvx-window-bench [--cached] [--jobs N] FOLDER [TIMES]: the window's own scan, timed from outside. Creates
// TfrmMain as the program does, types the folder, presses Start and ends when the window is idle again,
// whether the scan ran inside the press or went on after it returned. The benchmark runs it on the offscreen
// platform. It also prints how long the scan itself took, from the press of Start to the return to idle,
// without the start-up of Qt and of the window, and appends that time to the file TIMES when one is named.
// --cached and --jobs set the window's options as qvx-cli's flags of the same names do.
#include "validator/settings/SettingsKeys.h"
#include "validator/settings/SettingsStore.h"
#include "validator/ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    bool cached = false;
    QString readers;
    while (!arguments.isEmpty() && arguments.front().startsWith(QLatin1String("--"))) {
        const QString option = arguments.takeFirst();
        if (option == QLatin1String("--cached")) {
            cached = true;
        } else if (option == QLatin1String("--jobs") && !arguments.isEmpty()) {
            readers = arguments.takeFirst();
        } else {
            arguments.clear();
            break;
        }
    }
    if (arguments.size() != 1 && arguments.size() != 2) {
        std::fputs("usage: qvx-window-bench [--cached] [--jobs N] FOLDER [TIMES]\n", stderr);
        return 2;
    }
    const QString folder = arguments.at(0);
    if (!QDir(folder).exists()) {
        std::fputs("Selected folder is invalid or does not exist.\n", stderr);
        return 2;
    }

    // Settings of the benchmark's own, in a temporary folder, so that the user's stay untouched;
    // the licence counts as accepted, so that no dialog waits for an answer.
    QTemporaryDir config;
    if (!config.isValid())
        return 2;
    qvx::SettingsStore store(config.filePath(QStringLiteral("qvx.xml")));
    store.writeBool(qvx::SettingsKeys::kAcceptEULA, true);
    store.writeBool(qvx::SettingsKeys::kDeviceReads, !cached);
    store.writeText(qvx::SettingsKeys::kReaders, readers);

    qvx::TfrmMain frmMain(store);
    if (frmMain.licenceRefused())
        return 2;
    frmMain.show();
    QCoreApplication::processEvents(); // shown and laid out, as when a user presses Start

    auto* edDir = frmMain.findChild<QLineEdit*>(QStringLiteral("edDir"));
    auto* actScan = frmMain.findChild<QAction*>(QStringLiteral("actScan"));
    auto* btnScan = frmMain.findChild<QPushButton*>(QStringLiteral("btnScan"));
    if (edDir == nullptr || actScan == nullptr || btnScan == nullptr)
        return 2;
    edDir->setText(folder);
    // The button shows the start caption again once the window is idle.
    const QString idleCaption = btnScan->text();
    QElapsedTimer scanTime;
    scanTime.start();
    actScan->trigger();
    if (btnScan->text() != idleCaption) {
        // The scan goes on after the press: look at the caption every millisecond, a cost the
        // window's own event loop hardly notices.
        QTimer poll;
        poll.setTimerType(Qt::PreciseTimer);
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, &application, [&] {
            if (btnScan->text() == idleCaption)
                QCoreApplication::exit(0);
        });
        poll.start();
        QCoreApplication::exec();
    }
    const double scanSeconds = static_cast<double>(scanTime.nsecsElapsed()) / 1e9;

    const qvx::ScanState& state = frmMain.scanState();
    std::printf("%d of %d files, %lld of %lld bytes, %d failures, scan %.6f s\n", state.FilesProcessed,
                state.FilesTotal, static_cast<long long>(state.BytesProcessed),
                static_cast<long long>(state.BytesTotal), state.FailureCount, scanSeconds);
    if (arguments.size() == 2) {
        QFile times(arguments.at(1));
        if (!times.open(QIODevice::Append | QIODevice::Text) ||
            times.write(QByteArray::number(scanSeconds, 'f', 6) + '\n') < 0)
            return 2;
    }
    return 0;
}
