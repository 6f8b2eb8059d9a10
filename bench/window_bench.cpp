// qvx-window-bench FOLDER: the window's own scan, timed from outside. Creates TfrmMain as the
// program does, types the folder, presses Start and ends when the scan is over. The benchmark
// runs it on the offscreen platform.
#include "MainForm.h"
#include "SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: qvx-window-bench FOLDER\n", stderr);
        return 2;
    }
    // The window reads and writes the user's settings: give it a configuration folder of its own,
    // so that the benchmark leaves the user's untouched.
    QTemporaryDir config;
    if (!config.isValid() || !qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path())))
        return 2;

    QApplication application(argc, argv);
    // The licence is taken as accepted, so that no dialog waits for an answer. A portable
    // settings file beside the program would be the user's own: leave it alone and stop.
    SettingsStore settings(SettingsStore::defaultFilePath());
    if (!settings.filePath().startsWith(config.path())) {
        std::fputs("qvx-window-bench: settings file beside the program; not touched\n", stderr);
        return 2;
    }
    settings.writeBool(QStringLiteral("AcceptEULA"), true);
    if (!settings.save())
        return 2;

    const QString folder = QFile::decodeName(argv[1]);
    if (!QDir(folder).exists()) {
        std::fputs("Selected folder is invalid or does not exist.\n", stderr);
        return 2;
    }

    TfrmMain frmMain;
    frmMain.show();
    QCoreApplication::processEvents(); // shown and laid out, as when a user presses Start

    auto* edDir = frmMain.findChild<QLineEdit*>(QStringLiteral("edDir"));
    auto* actScan = frmMain.findChild<QAction*>(QStringLiteral("actScan"));
    if (edDir == nullptr || actScan == nullptr)
        return 2;
    edDir->setText(folder);
    actScan->trigger(); // the whole scan runs inside this call

    const qvx::ScanState& state = frmMain.scanState();
    std::printf("%d of %d files, %lld of %lld bytes, %d failures\n", state.FilesProcessed, state.FilesTotal,
                static_cast<long long>(state.BytesProcessed), static_cast<long long>(state.BytesTotal),
                state.FailureCount);
    return 0;
}
