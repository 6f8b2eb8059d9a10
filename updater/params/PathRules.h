// Folder separators and file-system paths as the running platform spells them.
#pragma once

#include <QChar>
#include <QString>
#include <filesystem>

namespace wrenlift {

namespace PathRules {

// True on Windows builds, where paths use '\' and also accept '/'.
bool windowsPaths();

// The separator the updater writes: '\' on Windows, '/' elsewhere.
QChar nativeSeparator();

// Whether c separates folders in a path: '/' everywhere, '\' too on Windows.
bool isFolderSeparator(QChar c);

// The same path for the standard library's file functions, without a detour through a narrow code page.
std::filesystem::path toFileSystemPath(const QString& path);

} // namespace PathRules

} // namespace wrenlift
