// Desktop services on Windows: Explorer with the file selected, Notepad for texts. Never a shell.
#include "DesktopPlatform.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <shlobj.h>
#include <windows.h>

namespace {

class WindowsDesktopPlatform final : public DesktopPlatform
{
public:
    void showInFileManager(const QString& file) override
    {
        const QFileInfo info(file);
        // The shell call takes the path as data, so blanks and commas in names cannot break it.
        const std::wstring path = QDir::toNativeSeparators(info.absoluteFilePath()).toStdWString();
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        bool shown = false;
        if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(path.c_str())) {
            shown = SUCCEEDED(SHOpenFolderAndSelectItems(item, 0, nullptr, 0));
            ILFree(item);
        }
        if (SUCCEEDED(com))
            CoUninitialize();
        if (!shown)
            QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
    }

    void openTextFile(const QString& file) override
    {
        // One argument: QProcess quotes it as Notepad expects.
        QProcess::startDetached(QStringLiteral("notepad.exe"), {QDir::toNativeSeparators(file)});
    }
};

} // namespace

std::unique_ptr<DesktopPlatform> DesktopPlatform::create()
{
    return std::make_unique<WindowsDesktopPlatform>();
}
