// "Check for updates": the validator hands the check to the update wizard Wrenlift, which is installed
// beside it, for the validator's own PAD file on the maker's update host (a build setting).
#pragma once

#include <QString>
#include <QStringList>

namespace qvx::UpdateCheck {

// Where the updater lies: beside the program.
QString updaterPath(const QString& programFolder);
// Wrenlift's options for a check of this program's version at updateHost.
QStringList updaterArguments(const QString& updateHost, const QString& version);
// Starts the updater and returns at once; false when it is not there or cannot be started.
bool startUpdater(const QString& programFolder, const QString& updateHost, const QString& version);

} // namespace qvx::UpdateCheck
