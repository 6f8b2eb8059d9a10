// The updater's platform layer (UpdaterPlatform.h) in the window's terms: Qt strings and widgets.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace wrenlift::UpdaterPlatformQt {

// The user's Desktop folder with a trailing separator, in the platform's own separators; "" when unknown.
QString desktopFolder();

// The user's folder for temporary files, with a trailing separator.
QString tempFolder();

// The program's arguments after its own path, split as the platform passes them.
QStringList commandLineArguments();

// Hands a file to the desktop's default handler, `owner` being the widget whose window asks.
bool openWithDefaultHandler(const QString& path, QWidget* owner);

// Lets a run without a window print to the terminal it was started from (see UpdaterPlatform.h).
void useParentConsole();

// Whether a window can be shown at all (see UpdaterPlatform::hasDisplay).
bool hasDisplay();

// Marks a downloaded file as coming from the Internet (see UpdaterPlatform::markDownloadedFromInternet).
bool markDownloadedFromInternet(const QString& path, const QString& sourceUrl);

} // namespace wrenlift::UpdaterPlatformQt
