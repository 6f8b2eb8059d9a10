// Desktop services on Linux and other freedesktop systems: D-Bus FileManager1 and the default viewer.
#include "common/base/PathText.h"
#include "validator/ui/DesktopPlatform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QUrl>

namespace qvx {

namespace {

// A file URL from the path's own bytes: a name that is not valid UTF-8 still names its file.
QUrl fileUrl(const std::filesystem::path& path)
{
    // Percent-encodes the raw bytes, keeping "/", so a space becomes %20 and non-UTF-8 bytes
    // survive.
    const std::string& native = path.native();
    return QUrl::fromEncoded(
        "file://" + QByteArray(native.data(), static_cast<qsizetype>(native.size())).toPercentEncoding("/"),
        QUrl::StrictMode);
}

std::string noFileManager(const std::filesystem::path& file)
{
    return "\"" + file.string() + "\" cannot be shown: no file manager answers on this desktop.";
}

class UnixDesktopPlatform final : public DesktopPlatform
{
public:
    void showInFileManager(const std::filesystem::path& file) override
    {
        std::error_code error;
        // If the path cannot be made absolute, the path as given is used.
        const std::filesystem::path absolute = std::filesystem::absolute(file, error);
        const std::filesystem::path& target = error ? file : absolute;
        // The parent folder is the fallback target whenever ShowItems cannot be used or fails.
        const QUrl folder = fileUrl(target.parent_path());
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a session bus only the folder is opened, and a failure is reported at once.
        if (!bus.isConnected()) {
            if (!QDesktopServices::openUrl(folder))
                failed(noFileManager(target));
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of item URLs and a startup id, left empty here.
        call << QStringList{QString::fromLatin1(fileUrl(target).toEncoded())} << QString();
        // Asynchronous, so a missing file manager cannot hold the window (or a running scan).
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [report = failureHandler(), folder, target](QDBusPendingCallWatcher* done) {
                             if (done->isError() && !QDesktopServices::openUrl(folder) && report)
                                 report(noFileManager(target));
                             // The watcher deletes itself on every answer, error or not.
                             done->deleteLater();
                         });
    }

    void openTextFile(const std::filesystem::path& file) override
    {
        // Synchronous: the failure handler is called before returning.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(qvx::textFromPath(file))))
            failed("\"" + file.string() +
                   "\" cannot be opened: no program to show text files is set up on this desktop.");
    }
};

} // namespace

std::unique_ptr<DesktopPlatform> DesktopPlatform::create()
{
    return std::make_unique<UnixDesktopPlatform>();
}

} // namespace qvx
