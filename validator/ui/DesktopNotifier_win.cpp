// Desktop notifications on Windows: the message balloon (a toast on Windows 10 and later) of an icon in
// the notification area, shown for the message and removed once it has been clicked or the window is
// gone.
#include "validator/ui/DesktopNotifier.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

namespace qvx {

namespace {

class TrayNotifier final : public DesktopNotifier
{
public:
    explicit TrayNotifier(QWidget* window) : m_window(window) {}

    void notify(const QString& summary, const QString& body) override
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable() || !m_window)
            return;
        if (!m_icon) {
            m_icon = new QSystemTrayIcon(m_window->windowIcon(), m_window);
            QObject::connect(m_icon, &QSystemTrayIcon::messageClicked, m_icon, &QSystemTrayIcon::hide);
        }
        m_icon->show();
        m_icon->showMessage(summary, body, QSystemTrayIcon::Information);
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QSystemTrayIcon> m_icon; // owned by the window
};

} // namespace

std::unique_ptr<DesktopNotifier> DesktopNotifier::create(QWidget* window)
{
    return std::make_unique<TrayNotifier>(window);
}

} // namespace qvx
