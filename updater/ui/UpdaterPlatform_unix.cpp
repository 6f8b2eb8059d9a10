#include "UpdaterPlatform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace {
QString withTrailingSeparator(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

namespace UpdaterPlatform {

QString desktopFolder()
{
    return withTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString tempFolder()
{
    return withTrailingSeparator(QDir::tempPath());
}

QStringList commandLineArguments()
{
    return QCoreApplication::arguments().mid(1);
}

bool openWithDefaultHandler(const QString& path, QWidget*)
{
    // The desktop decides what opens the file; it is never made executable here.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool markDownloadedFromInternet(const QString&, const QString&)
{
    return true;
}

QChar folderSeparator()
{
    return QLatin1Char('/');
}

} // namespace UpdaterPlatform
