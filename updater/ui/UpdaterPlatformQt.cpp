/*
 * Converts between Qt strings and the platform layer's standard types and forwards each call
 * unchanged. Paths go through qvx's path/text helpers, and arguments become one QString per UTF-8
 * std::string.
 */
#include "updater/ui/UpdaterPlatformQt.h"

#include "common/base/PathText.h"
#include "updater/ui/UpdaterPlatform.h"

#include <QWidget>

using qvx::pathFromText;
using qvx::textFromPath;

namespace wrenlift::UpdaterPlatformQt {

QString desktopFolder()
{
    return textFromPath(UpdaterPlatform::desktopFolder());
}

QString tempFolder()
{
    return textFromPath(UpdaterPlatform::tempFolder());
}

QStringList commandLineArguments()
{
    QStringList arguments;
    for (const std::string& argument : UpdaterPlatform::commandLineArguments())
        arguments.append(QString::fromStdString(argument));
    return arguments;
}

bool openWithDefaultHandler(const QString& path, QWidget* owner)
{
    // The handle of a window already shown; asking for it never creates a native window.
    void* window = owner != nullptr ? reinterpret_cast<void*>(owner->window()->internalWinId()) : nullptr;
    return UpdaterPlatform::openWithDefaultHandler(pathFromText(path), window);
}

void useParentConsole()
{
    UpdaterPlatform::useParentConsole();
}

bool hasDisplay()
{
    return UpdaterPlatform::hasDisplay();
}

bool markDownloadedFromInternet(const QString& path, const QString& sourceUrl)
{
    // toStdString yields UTF-8, the encoding the platform layer expects for sourceUrl.
    return UpdaterPlatform::markDownloadedFromInternet(pathFromText(path), sourceUrl.toStdString());
}

} // namespace wrenlift::UpdaterPlatformQt
