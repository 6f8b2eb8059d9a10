/*
 * Runs the validator from loaded settings through the window's event loop to saved settings, and
 * turns the command line's first positional argument into a start folder.
 */
#include "validator/ui/ValidatorStart.h"

#include "validator/settings/SettingsStore.h"
#include "validator/ui/MainForm.h"

#include <QApplication>
#include <QDir>

namespace qvx::ValidatorStart {

int run(SettingsStore& store, const QString& programFolder, const QString& startFolder)
{
    store.load(); // a missing or damaged file gives the defaults
    TfrmMain frmMain(store, programFolder);
    if (frmMain.licenceRefused())
        return 0;
    if (!startFolder.isEmpty())
        frmMain.setStartFolder(startFolder);
    frmMain.show();
    const int exitCode = QApplication::exec();
    store.save();
    return exitCode;
}

QString startFolderFromArguments(const QStringList& positionalArguments)
{
    if (positionalArguments.isEmpty() || positionalArguments.first().isEmpty())
        return {};
    // A relative argument such as "docs/../src" resolves against the current folder and is cleaned
    // to "<current>/src" before the separators change.
    return QDir::toNativeSeparators(
        QDir::cleanPath(QDir::current().absoluteFilePath(positionalArguments.first())));
}

} // namespace qvx::ValidatorStart
