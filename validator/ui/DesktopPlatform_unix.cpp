// Desktop services on Linux and other freedesktop systems: D-Bus FileManager1 and the default viewer.
#include "DesktopPlatform.h"
#include "PathText.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

class UnixDesktopPlatform final : public DesktopPlatform
{
public:
    void showInFileManager(const std::filesystem::path& file) override
    {
        const QFileInfo info(qvx::toText(file));
        const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            QDesktopServices::openUrl(folder);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        // Asynchronous, so a missing file manager cannot hold the window (or a running scan).
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [folder](QDBusPendingCallWatcher* done) {
                             if (done->isError())
                                 QDesktopServices::openUrl(folder);
                             done->deleteLater();
                         });
    }

    void openTextFile(const std::filesystem::path& file) override
    {
        QDesktopServices::openUrl(QUrl::fromLocalFile(qvx::toText(file)));
    }
};

} // namespace

std::unique_ptr<DesktopPlatform> DesktopPlatform::create()
{
    return std::make_unique<UnixDesktopPlatform>();
}
