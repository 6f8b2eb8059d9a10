#include "UpdaterPlatformQt.h"

#include "UpdaterPlatform.h"

#include <QFile>
#include <QWidget>
#include <type_traits>

namespace {

std::filesystem::path toPath(const QString& text)
{
    if constexpr (std::is_same_v<std::filesystem::path::value_type, wchar_t>)
        return std::filesystem::path(text.toStdWString());
    else
        return std::filesystem::path(QFile::encodeName(text).toStdString());
}

QString toText(const std::filesystem::path& path)
{
    if constexpr (std::is_same_v<std::filesystem::path::value_type, wchar_t>)
        return QString::fromStdWString(path.wstring());
    else
        return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

} // namespace

namespace UpdaterPlatformQt {

QString desktopFolder()
{
    return toText(UpdaterPlatform::desktopFolder());
}

QString tempFolder()
{
    return toText(UpdaterPlatform::tempFolder());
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
    return UpdaterPlatform::openWithDefaultHandler(toPath(path), window);
}

void useParentConsole()
{
    UpdaterPlatform::useParentConsole();
}

bool markDownloadedFromInternet(const QString& path, const QString& sourceUrl)
{
    return UpdaterPlatform::markDownloadedFromInternet(toPath(path), sourceUrl.toStdString());
}

} // namespace UpdaterPlatformQt
