// The updater's platform layer on Linux and other freedesktop systems, where Qt knows the desktop's
// folders and its default handlers. Nothing marks a download's origin here.
#include "common/base/PathText.h"
#include "updater/ui/UpdaterPlatform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace {

std::filesystem::path withTrailingSeparator(std::filesystem::path folder)
{
    if (!folder.empty() && !folder.native().ends_with('/'))
        folder += "/";
    return folder;
}

} // namespace

namespace wrenlift::UpdaterPlatform {

std::filesystem::path desktopFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return withTrailingSeparator(qvx::pathFromText(folder));
}

std::filesystem::path tempFolder()
{
    return withTrailingSeparator(qvx::pathFromText(QDir::tempPath()));
}

std::vector<std::string> commandLineArguments()
{
    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.push_back(all.at(i).toStdString());
    return arguments;
}

bool openWithDefaultHandler(const std::filesystem::path& file, void*)
{
    // The desktop decides what opens the file; it is never made executable here.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qvx::textFromPath(file)));
}

bool markDownloadedFromInternet(const std::filesystem::path&, const std::string&)
{
    return true;
}

void useParentConsole() {}

bool hasDisplay()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) &&
        !platform.startsWith(QLatin1String("wayland")))
        return true; // offscreen, vnc and their kin need no display server
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace wrenlift::UpdaterPlatform
