// The end-of-scan notification on a freedesktop desktop: a session bus of the test's own (a real
// dbus-daemon) with a stand-in notification service, which receives what the notifier sends.
// Covers validator/ui/DesktopNotifier_unix.cpp.
#include "validator/ui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QProcess>
#include <QVariantMap>
#include <QtTest>

// Exported on the bus as the notification service. Notify records appName, appIcon, summary and
// body in that order, plus the hints, then returns 1 as the notification id.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received;
    QVariantMap hints;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& givenHints, int timeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(actions);
        Q_UNUSED(timeout);
        received << appName << appIcon << summary << body;
        hints = givenHints;
        return 1;
    }
};

class tst_DesktopNotifier : public QObject
{
    Q_OBJECT

private:
    QProcess m_bus;

private slots:
    void initTestCase()
    {
        // --nofork keeps the daemon a child of this process, so cleanupTestCase can kill it.
        // --print-address=1 writes its bus address as the first line on standard output.
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted())
            QSKIP("dbus-daemon is not installed");
        // Waits until a whole line has been printed, since the address may arrive after the
        // process has started.
        QTRY_VERIFY(m_bus.canReadLine());
        const QByteArray address = m_bus.readLine().trimmed();
        // Before the first use of the session bus, which reads this once.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }

    void cleanupTestCase()
    {
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void notificationReachesTheService()
    {
        // A second named connection, so that the service and the notifier are separate clients of
        // the bus. The same name disconnects it at the end.
        QDBusConnection service = QDBusConnection::connectToBus(
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("service"));
        QVERIFY(service.isConnected());
        NotificationService notifications;
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                                       QDBusConnection::ExportAllSlots));
        // Claims the well-known name, so calls the notifier sends to that name reach this object.
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

        const std::unique_ptr<qvx::DesktopNotifier> notifier = qvx::DesktopNotifier::create(nullptr);
        notifier->notify(QStringLiteral("Quorvex: Done, 2 failures"),
                         QStringLiteral("2 of 10 files could not be read; the log lists them."));
        // QTRY is needed because the call only arrives once the event loop dispatches it.
        QTRY_COMPARE(notifications.received,
                     (QStringList{QStringLiteral("Quorvex"), QStringLiteral("org.example.quorvex.Quorvex"),
                                  QStringLiteral("Quorvex: Done, 2 failures"),
                                  QStringLiteral("2 of 10 files could not be read; the log lists them.")}));
        // The desktop-entry hint is expected to equal the icon name sent above.
        QCOMPARE(notifications.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("org.example.quorvex.Quorvex"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    }
};

QTEST_MAIN(tst_DesktopNotifier)
#include "tst_DesktopNotifier.moc"
