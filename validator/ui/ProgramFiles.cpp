/*
 * Finds one of the program's own files by trying, in turn, the name beside the program, the name
 * under ../share/quorvex relative to it, and quorvex/name in the platform's shared data folders;
 * the first that exists as the asked kind wins.
 */
#include "validator/ui/ProgramFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qvx::ProgramFiles {

namespace {

bool isKind(const QFileInfo& info, Kind kind)
{
    // A path of the wrong kind does not count, so a folder named like a wanted file is passed
    // over.
    return kind == Kind::Folder ? info.isDir() : info.isFile();
}

} // namespace

QString locate(const QString& programFolder, const QString& name, Kind kind)
{
    const QDir program(programFolder);
    for (const QString& candidate :
         {program.filePath(name), program.filePath(QStringLiteral("../share/quorvex/") + name)}) {
        if (isKind(QFileInfo(candidate), kind))
            return QDir::cleanPath(candidate);
    }
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("quorvex/") + name,
                                  kind == Kind::Folder ? QStandardPaths::LocateDirectory
                                                       : QStandardPaths::LocateFile);
}

} // namespace qvx::ProgramFiles
