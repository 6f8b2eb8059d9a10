// Wrenlift: the update wizard. Answers --help and --version before any window system is touched, then
// sets up the application and the network and runs the wizard window.
#include "WrenliftVersion.h"
#include "common/CommandLineGate.h"
#include "common/CrashNotice.h"
#include "common/ErrorReporter.h"
#include "updater/check/UnattendedCheck.h"
#include "updater/params/DefaultUpdateEnvironment.h"
#include "updater/ui/FMain.h"
#include "updater/ui/UpdaterPlatformQt.h"

#include <QIcon>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <algorithm>
#include <cstdio>

using namespace wrenlift; // the updater's parameters and PAD reading

namespace {

// The wizard's own options begin with one dash and are read by the window; only arguments beginning
// with two dashes are answered here.
qvx::ProgramUsage usage()
{
    return {QStringLiteral("Wrenlift"), QStringLiteral(WRENLIFT_VERSION_TEXT),
            QStringLiteral("[-OPTION:value ...]"),
            QStringLiteral(
                "Wrenlift, the update wizard: fetches an application's PAD file, compares versions, "
                "downloads the installer and runs it on request. Without options it checks for an "
                "update of itself.\n"
                "\n"
                "Options (one argument each, names in any case, quotes allowed around the value):\n"
                "  -URL:address     where the PAD file is (http:// when no scheme is given)\n"
                "  -VERSION:text    the installed version\n"
                "  -FILE:path       take the installed version from a file (.txt or .exe)\n"
                "  -NAME:text       the application's name\n"
                "  -STORE:folder    where the installer is downloaded to\n"
                "  -OPTIONS:file    read more options from a file, one per line\n"
                "  -KEY:key         the publisher's minisign public key: the installer is offered\n"
                "                   only with the publisher's signature beside it (address + .minisig)\n"
                "  -CHECK           only check, without a window: print the offered version and\n"
                "                   download address; exit 0 (current), 10 (update) or 1 (error)\n"
                "  --help           show this help and end\n"
                "  --version        show the version and end\n"),
            false};
}

} // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<qvx::EarlyAnswer> answer =
            qvx::answerEarly(qvx::argumentsOf(argc, argv), usage()))
        return qvx::deliver(*answer);

    // "Wrenlift -CHECK" answers on standard output and opens no window, so it needs no display at all.
    if (std::any_of(argv + std::min(argc, 1), argv + argc, [](const char* arg) {
            return wrenlift::UnattendedCheck::isCheckOption(QString::fromLocal8Bit(arg));
        })) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Wrenlift"));
        QCoreApplication::setApplicationVersion(QStringLiteral(WRENLIFT_VERSION_TEXT));
        UpdaterPlatformQt::useParentConsole();
        return wrenlift::runUnattendedCheck(UpdaterPlatformQt::commandLineArguments(),
                                            defaultUpdateEnvironment());
    }

    // Without a display the window system would abort the program; the reason is told instead.
    if (!UpdaterPlatformQt::hasDisplay()) {
        std::fputs("Wrenlift: no display; use -CHECK for checks without a window\n", stderr);
        return 2;
    }

    const QString crashFolder = qvx::crashReportFolder(QStringLiteral("wrenlift"));
    qvx::installCrashHandler(QStringLiteral("Wrenlift"), QStringLiteral(WRENLIFT_VERSION_TEXT), crashFolder);

    // Errors that escape an event handler reach the error reporter's dialog; the wizard stays as the
    // handler left it.
    qvx::GuardedApplication app(argc, argv, QStringLiteral("Wrenlift"));
    QApplication::setApplicationName(QStringLiteral("Wrenlift"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wrenlift"));
    QApplication::setApplicationVersion(QStringLiteral(WRENLIFT_VERSION_TEXT));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/wrenlift/wrenlift-256.png")));

    qvx::announceCrashReports(crashFolder, QStringLiteral("Wrenlift"));

    // Both transfers honour the user's proxy set-up; a redirect may never lower https to http.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    UpdateEnvironment environment = defaultUpdateEnvironment();
    environment.desktopFolder = UpdaterPlatformQt::desktopFolder();

    wrenlift::TfrmMain frmMain(&network, UpdaterPlatformQt::commandLineArguments(), std::move(environment));
    frmMain.show();
    const int status = QApplication::exec();
    // A run that ended on the error page tells whoever started it.
    return frmMain.session().hasFailed() ? 1 : status;
}
