// What the updater asks of the operating system, one implementation per platform
// (UpdaterPlatform_unix.cpp, UpdaterPlatform_win.cpp, chosen by the build).
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace UpdaterPlatform {

// The user's Desktop folder with a trailing separator; "" when the system cannot say.
QString desktopFolder();

// The user's folder for temporary files, with a trailing separator.
QString tempFolder();

// The program's arguments after its own path, split as the platform passes them.
QStringList commandLineArguments();

// Hands a file to the desktop's default handler for its type, `owner` being the window that asks;
// false when that was refused.
bool openWithDefaultHandler(const QString& path, QWidget* owner);

// Marks a downloaded file as coming from the Internet, so that the system checks it before it runs
// (Windows: the Zone.Identifier stream; elsewhere nothing). False when the mark could not be written.
bool markDownloadedFromInternet(const QString& path, const QString& sourceUrl);

// The folder separator of the platform's paths as the updater writes them.
QChar folderSeparator();

} // namespace UpdaterPlatform
