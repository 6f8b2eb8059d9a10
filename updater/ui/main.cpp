// Wrenlift: the update wizard. Sets up the application and the network, then runs the wizard window.
#include "DefaultUpdateEnvironment.h"
#include "FMain.h"
#include "UnattendedCheck.h"
#include "UpdaterPlatformQt.h"
#include "WrenliftVersion.h"

#include <QApplication>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <algorithm>

int main(int argc, char* argv[])
{
    // "Wrenlift -CHECK" answers on standard output and opens no window, so it needs no display at all.
    if (std::any_of(argv + std::min(argc, 1), argv + argc, [](const char* arg) {
            return UnattendedCheck::isCheckOption(QString::fromLocal8Bit(arg));
        })) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Wrenlift"));
        QCoreApplication::setApplicationVersion(QStringLiteral(WRENLIFT_VERSION_TEXT));
        UpdaterPlatformQt::useParentConsole();
        return runUnattendedCheck(UpdaterPlatformQt::commandLineArguments(), defaultUpdateEnvironment());
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wrenlift"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wrenlift"));
    QApplication::setApplicationVersion(QStringLiteral(WRENLIFT_VERSION_TEXT));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/wrenlift/wrenlift-256.png")));

    // Both transfers honour the user's proxy set-up; a redirect may never lower https to http.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    UpdateEnvironment environment = defaultUpdateEnvironment();
    environment.desktopFolder = UpdaterPlatformQt::desktopFolder();

    TfrmMain frmMain(&network, UpdaterPlatformQt::commandLineArguments(), std::move(environment));
    frmMain.show();
    return QApplication::exec();
}
