/*
 * Builds the UpdateEnvironment the parameter reader works from, filling its desktop folder,
 * program path, update host and version reader from Qt's standard locations and the build's
 * constants.
 */
#include "updater/params/DefaultUpdateEnvironment.h"

#include "WrenliftVersion.h"
#include "updater/core/PeVersionReader.h"
#include "updater/params/PathRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace wrenlift {

QString readExeFileVersion(const QString& exePath)
{
    return QString::fromStdString(readPeFileVersion(PathRules::toFileSystemPath(exePath)));
}

UpdateEnvironment defaultUpdateEnvironment()
{
    UpdateEnvironment env;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    env.desktopFolder = QDir::toNativeSeparators(desktop);
    env.programPath = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    env.updateHost = QStringLiteral(WRENLIFT_UPDATE_HOST);
    if (PathRules::windowsPaths()) {
        env.readExeVersion = readExeFileVersion;
    } else {
        // Elsewhere the lambda keeps the canonical path of the running program. An empty one, as
        // canonicalFilePath gives for a file it cannot resolve, matches nothing, so every path
        // then goes to readExeFileVersion.
        const QString self = QFileInfo(env.programPath).canonicalFilePath();
        env.readExeVersion = [self](const QString& exePath) {
            if (!self.isEmpty() && QFileInfo(exePath).canonicalFilePath() == self)
                return QStringLiteral(WRENLIFT_VERSION_TEXT);
            return readExeFileVersion(exePath);
        };
    }
    return env;
}

} // namespace wrenlift
