/*
 * Answers the path questions from the build's platform macro, so each answer is fixed at compile
 * time; only toFileSystemPath looks at its input.
 */
#include "updater/params/PathRules.h"

#include "common/base/PathText.h"

namespace wrenlift {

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
    return qvx::pathFromText(path);
}

} // namespace PathRules

} // namespace wrenlift
