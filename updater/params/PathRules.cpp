#include "PathRules.h"

#include <QFile>

namespace PathRules {

bool windowsPaths()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

QChar nativeSeparator()
{
    return windowsPaths() ? u'\\' : u'/';
}

bool isFolderSeparator(QChar c)
{
    return c == u'/' || (windowsPaths() && c == u'\\');
}

std::filesystem::path toFileSystemPath(const QString& path)
{
    if (windowsPaths())
        return std::filesystem::path(path.toStdU16String());
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace PathRules
