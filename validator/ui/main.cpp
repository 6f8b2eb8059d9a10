// The validator's entry point: the application titled "Quorvex", its settings and its main window.
// "qvx FOLDER" opens the window with FOLDER in the folder field, so that file managers can offer
// the validator on a folder. --help and --version are answered before any window system is touched.
#include "QvxVersion.h"
#include "common/CommandLineGate.h"
#include "common/CrashNotice.h"
#include "common/ErrorReporter.h"
#include "common/running/RunningMark.h"
#include "validator/settings/SettingsStore.h"
#include "validator/ui/ValidatorStart.h"

#include <QCommandLineParser>
#include <QIcon>
#include <cstdio>

namespace {

qvx::ProgramUsage usage()
{
    return {
        QStringLiteral("qvx"), QStringLiteral(QVX_VERSION_TEXT), QStringLiteral("[options] [folder]"),
        QStringLiteral("Quorvex, the file validator: reads every file of a folder tree and lists those that "
                       "cannot be read.\n"
                       "\n"
                       "Options:\n"
                       "  -h, --help     Shows this help and ends.\n"
                       "  -v, --version  Shows the version and ends.\n"
                       "\n"
                       "Arguments:\n"
                       "  folder         The folder to show in the window; the scan starts with Start.\n")};
}

} // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<qvx::EarlyAnswer> answer =
            qvx::answerEarly(qvx::argumentsOf(argc, argv), usage()))
        return qvx::deliver(*answer);

    const QString crashFolder = qvx::crashReportFolder(QStringLiteral("quorvex"));
    qvx::installCrashHandler(QStringLiteral("qvx"), QStringLiteral(QVX_VERSION_TEXT), crashFolder);

    // Errors that escape an event handler reach the error reporter's dialog.
    qvx::GuardedApplication application(argc, argv, QStringLiteral("Quorvex"));
    // No application display name: on X11 and Wayland it would be appended to every window title,
    // and the titles already name the program ("Quorvex - Licence agreement").
    QApplication::setApplicationVersion(QStringLiteral(QVX_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral("org.example.quorvex.Quorvex"));
    QIcon icon;
    for (const int size : {32, 48, 256})
        icon.addFile(QStringLiteral(":/quorvex/quorvex-%1.png").arg(size));
    QApplication::setWindowIcon(icon);

    // What is left once Qt has taken its own options (-platform, -style, ...).
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("folder"), QString(), QStringLiteral("[folder]"));
    if (!parser.parse(QApplication::arguments())) {
        qvx::EarlyAnswer error{
            2, {}, QStringLiteral("qvx: %1\nTry 'qvx --help' for more.\n").arg(parser.errorText())};
        return qvx::deliver(error);
    }

    qvx::announceCrashReports(crashFolder, QStringLiteral("Quorvex"));

    // Held while the window is open: an update started from it waits until it is closed.
    const qvx::RunningMark runningMark(qvx::kQuorvexRunningMark);
    qvx::SettingsStore store(qvx::SettingsStore::defaultFilePath());
    return qvx::ValidatorStart::run(
        store, QCoreApplication::applicationDirPath(),
        qvx::ValidatorStart::startFolderFromArguments(parser.positionalArguments()));
}
