// The validator's entry point: the application titled "Quorvex", its settings and its main window.
// "qvx FOLDER" opens the window with FOLDER in the folder field, so that file managers can offer
// the validator on a folder.
#include "ErrorReporter.h"
#include "QvxVersion.h"
#include "SettingsStore.h"
#include "ValidatorStart.h"

#include <QCommandLineParser>
#include <QIcon>

int main(int argc, char* argv[])
{
    // Errors that escape an event handler reach the error reporter's dialog.
    GuardedApplication application(argc, argv);
    // No application display name: on X11 and Wayland it would be appended to every window title,
    // and the titles already name the program ("Quorvex - Licence agreement").
    QApplication::setApplicationVersion(QStringLiteral(QVX_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral("org.example.quorvex.Quorvex"));
    QIcon icon;
    for (const int size : {32, 48, 256})
        icon.addFile(QStringLiteral(":/quorvex/quorvex-%1.png").arg(size));
    QApplication::setWindowIcon(icon);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Quorvex, the file validator: reads every file of a folder tree and lists those "
                       "that cannot be read."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("folder"),
        QStringLiteral("The folder to show in the window; the scan starts with Start."),
        QStringLiteral("[folder]"));
    parser.process(application);

    SettingsStore store(SettingsStore::defaultFilePath());
    return ValidatorStart::run(store, QCoreApplication::applicationDirPath(),
                               ValidatorStart::startFolderFromArguments(parser.positionalArguments()));
}
