// Converting between the window's path texts and the scan core's std::filesystem::path.
#pragma once

#include <QFile>
#include <QString>
#include <filesystem>
#include <string>

namespace qvx {

namespace detail {
// The overload that matches the platform's native path string is the one used.
inline void nativeFromText(const QString& text, std::string& native)
{
    native = QFile::encodeName(text).toStdString();
}
inline void nativeFromText(const QString& text, std::wstring& native)
{
    native = text.toStdWString();
}
inline QString textFromNative(const std::string& native)
{
    return QString::fromLocal8Bit(native.data(), static_cast<qsizetype>(native.size()));
}
inline QString textFromNative(const std::wstring& native)
{
    return QString::fromStdWString(native);
}
} // namespace detail

// The text exactly as typed, as a path: nothing is normalised.
inline std::filesystem::path toFsPath(const QString& text)
{
    std::filesystem::path::string_type native;
    detail::nativeFromText(text, native);
    return std::filesystem::path(std::move(native));
}

inline QString toText(const std::filesystem::path& path)
{
    return detail::textFromNative(path.native());
}

} // namespace qvx
