// The validator's entry point: the application titled "Quorvex", its settings and its main window.
#include "ErrorReporter.h"
#include "QvxVersion.h"
#include "SettingsStore.h"
#include "ValidatorStart.h"

int main(int argc, char* argv[])
{
    // Errors that escape an event handler reach the error reporter's dialog.
    GuardedApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvex"));
    QApplication::setApplicationVersion(QStringLiteral(QVX_VERSION_TEXT));
    SettingsStore store(SettingsStore::defaultFilePath());
    return ValidatorStart::run(store, QCoreApplication::applicationDirPath());
}
