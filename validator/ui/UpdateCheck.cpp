/*
 * Builds the updater's path beside the program and its command line, then launches it detached so
 * the check runs outside the validator's process; only startUpdater touches the file system.
 */
#include "validator/ui/UpdateCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace qvx::UpdateCheck {

QString updaterPath(const QString& programFolder)
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("Wrenlift.exe");
#else
    const QString name = QStringLiteral("Wrenlift");
#endif
    return QDir(programFolder).filePath(name);
}

QStringList updaterArguments(const QString& updateHost, const QString& version)
{
    // Each option carries its name and value in one argument, and the URL appends a fixed path to
    // updateHost.
    return {QStringLiteral("-NAME:Quorvex"), QStringLiteral("-VERSION:") + version,
            QStringLiteral("-URL:") + updateHost + QStringLiteral("/xml/quorvex.xml")};
}

bool startUpdater(const QString& programFolder, const QString& updateHost, const QString& version)
{
    const QString updater = updaterPath(programFolder);
    // A missing file fails here too, since isExecutable is false for a path that does not exist.
    if (!QFileInfo(updater).isExecutable())
        return false;
    // Detached: the wizard lives on when the validator ends, and ends by itself.
    return QProcess::startDetached(updater, updaterArguments(updateHost, version), programFolder);
}

} // namespace qvx::UpdateCheck
