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

// The separator that continues path: on Windows the one the path already uses last, so that a folder
// given as "C:/Downloads" goes on as "C:/Downloads/" and not with a second kind of separator; else, and
// elsewhere, the native one.
QChar separatorFor(const QString& path);

// Whether c separates folders in a path: '/' everywhere, '\' too on Windows.
bool isFolderSeparator(QChar c);

// The same path for the standard library's file functions, without a detour through a narrow code page.
std::filesystem::path toFileSystemPath(const QString& path);

} // namespace PathRules

} // namespace wrenlift
