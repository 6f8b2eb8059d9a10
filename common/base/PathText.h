// Converting between the texts that windows, command lines and files hold and std::filesystem::path,
// in one way for the whole project: UTF-16 on Windows, the system's file name encoding elsewhere. Nothing
// is normalised; a path is the text exactly as given.
#pragma once

#include <QString>
#include <filesystem>

namespace qvx {

std::filesystem::path pathFromText(const QString& text);
QString textFromPath(const std::filesystem::path& path);

} // namespace qvx
