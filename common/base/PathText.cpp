/*
 * Converts between QString and std::filesystem::path through the platform's native path string.
 * Overload resolution on path::string_type picks the helper: a narrow-string platform goes through
 * Qt's file name encoding, a wide-string one through wide characters, and the other pair of
 * helpers goes unused.
 */
#include "common/base/PathText.h"

#include <QFile>
#include <string>

namespace qvx {

namespace {

// The overload that matches the platform's native path string is the one used.
[[maybe_unused]] void nativeFromText(const QString& text, std::string& native)
{
    native = QFile::encodeName(text).toStdString();
}

[[maybe_unused]] void nativeFromText(const QString& text, std::wstring& native)
{
    native = text.toStdWString();
}

[[maybe_unused]] QString textFromNative(const std::string& native)
{
    return QFile::decodeName(QByteArray(native.data(), static_cast<qsizetype>(native.size())));
}

[[maybe_unused]] QString textFromNative(const std::wstring& native)
{
    return QString::fromStdWString(native);
}

} // namespace

std::filesystem::path pathFromText(const QString& text)
{
    // Built in the native string type and moved in, so path has no conversion of its own to do.
    std::filesystem::path::string_type native;
    nativeFromText(text, native);
    return std::filesystem::path(std::move(native));
}

QString textFromPath(const std::filesystem::path& path)
{
    return textFromNative(path.native());
}

} // namespace qvx
