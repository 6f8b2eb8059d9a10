// Wrenlift: the update wizard. Sets up the application and the network, then runs the wizard window.
#include "DefaultUpdateEnvironment.h"
#include "FMain.h"
#include "UpdaterPlatformQt.h"
#include "WrenliftVersion.h"

#include <QApplication>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>

int main(int argc, char* argv[])
{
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
