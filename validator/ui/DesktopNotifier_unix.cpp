// Desktop notifications on Linux and other freedesktop systems: org.freedesktop.Notifications.Notify
// on the session bus, sent without waiting for an answer, so that a missing notification service
// cannot hold the window.
#include "validator/ui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace qvx {

namespace {

class FreedesktopNotifier final : public DesktopNotifier
{
public:
    void notify(const QString& summary, const QString& body) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        const QVariantMap hints{
            {QStringLiteral("desktop-entry"), QStringLiteral("org.example.quorvex.Quorvex")}};
        call << QStringLiteral("Quorvex") << 0u << QStringLiteral("org.example.quorvex.Quorvex") << summary
             << body << QStringList() << hints << -1;
        bus.call(call, QDBus::NoBlock);
    }
};

} // namespace

std::unique_ptr<DesktopNotifier> DesktopNotifier::create(QWidget*)
{
    return std::make_unique<FreedesktopNotifier>();
}

} // namespace qvx
