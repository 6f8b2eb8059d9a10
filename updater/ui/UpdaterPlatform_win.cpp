#include "CommandLineSplit.h"
#include "UpdaterPlatform.h"

#include <QDir>
#include <QWidget>
#include <string>

// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

namespace {

QString withTrailingSeparator(QString folder)
{
    folder = QDir::toNativeSeparators(folder);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    return folder;
}

std::wstring toWide(const QString& text)
{
    return text.toStdWString();
}

} // namespace

namespace UpdaterPlatform {

QString desktopFolder()
{
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path)))
        folder = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    return withTrailingSeparator(folder);
}

QString tempFolder()
{
    return withTrailingSeparator(QDir::tempPath());
}

QStringList commandLineArguments()
{
    // The raw line, split by the updater's own rules rather than the C runtime's.
    const QByteArray raw = QString::fromWCharArray(GetCommandLineW()).toUtf8();
    QStringList arguments;
    for (const std::string& argument :
         splitCommandLineArguments(std::string_view(raw.constData(), raw.size())))
        arguments.append(QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size())));
    return arguments;
}

bool openWithDefaultHandler(const QString& path, QWidget* owner)
{
    HWND parent = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    const std::wstring file = toWide(QDir::toNativeSeparators(path));
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(parent, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

bool markDownloadedFromInternet(const QString& path, const QString& sourceUrl)
{
    // The same mark browsers leave: the shell then runs its reputation and signature checks on open.
    QString mark = QStringLiteral("[ZoneTransfer]\r\nZoneId=3\r\n");
    QString host = sourceUrl;
    host.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (!host.isEmpty())
        mark += QStringLiteral("HostUrl=") + host + QStringLiteral("\r\n");
    const QByteArray bytes = mark.toUtf8();

    const std::wstring stream = toWide(QDir::toNativeSeparators(path) + QStringLiteral(":Zone.Identifier"));
    HANDLE handle =
        CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(handle, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(handle);
    return ok && written == static_cast<DWORD>(bytes.size());
}

QChar folderSeparator()
{
    return QLatin1Char('\\');
}

} // namespace UpdaterPlatform
