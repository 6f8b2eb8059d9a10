#include "ProgramFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ProgramFiles {

QString locate(const QString& programFolder, const QString& name, Kind kind)
{
    const QFileInfo beside(QDir(programFolder).filePath(name));
    if (kind == Kind::Folder ? beside.isDir() : beside.isFile())
        return beside.filePath();
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("quorvex/") + name,
                                  kind == Kind::Folder ? QStandardPaths::LocateDirectory
                                                       : QStandardPaths::LocateFile);
}

} // namespace ProgramFiles
