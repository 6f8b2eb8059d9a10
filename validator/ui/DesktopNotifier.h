// A message outside the window, for the end of a scan that the user is not watching: a desktop
// notification (freedesktop Notifications over D-Bus on Linux, the system tray's message on Windows).
// One implementation per platform, chosen by the build. Failures are not reported.
#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace qvx {

class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;

    virtual void notify(const QString& summary, const QString& body) = 0;

    // The implementation for this platform; `window` is the window the messages are about.
    static std::unique_ptr<DesktopNotifier> create(QWidget* window);
};

} // namespace qvx
