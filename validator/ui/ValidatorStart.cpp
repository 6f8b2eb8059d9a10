#include "ValidatorStart.h"

#include "MainForm.h"
#include "SettingsStore.h"

#include <QApplication>

namespace ValidatorStart {

int run(SettingsStore& store, const QString& programFolder)
{
    store.load(); // a missing or damaged file gives the defaults
    TfrmMain frmMain(store, programFolder);
    if (frmMain.licenceRefused())
        return 0;
    frmMain.show();
    const int exitCode = QApplication::exec();
    store.save();
    return exitCode;
}

} // namespace ValidatorStart
