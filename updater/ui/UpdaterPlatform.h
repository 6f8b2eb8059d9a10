// What the updater asks of the operating system, in standard C++ types so that the Windows side builds
// and is tested without Qt. One implementation per platform (UpdaterPlatform_win.cpp on Win32,
// UpdaterPlatform_unix.cpp), chosen by the build; the window reaches it through UpdaterPlatformQt.h.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wrenlift::UpdaterPlatform {

// The user's Desktop folder with a trailing separator; empty when the system cannot say.
std::filesystem::path desktopFolder();

// The user's folder for temporary files, with a trailing separator.
std::filesystem::path tempFolder();

// The program's arguments after its own path, in UTF-8, split as the platform passes them (on Windows
// from the raw command line, by the updater's own rules: splitCommandLineArguments).
std::vector<std::string> commandLineArguments();

// Hands a file to the desktop's default handler for its type ("open"); `ownerWindow` is the native handle
// of the window that asks (an HWND on Windows), or null. False when that was refused.
bool openWithDefaultHandler(const std::filesystem::path& file, void* ownerWindow);

// Marks a downloaded file as coming from the Internet, so that the system checks it before it runs
// (Windows: the file's Zone.Identifier stream; elsewhere nothing). `sourceUrl` is UTF-8. False when the
// mark could not be written; the file itself is left as it was.
bool markDownloadedFromInternet(const std::filesystem::path& file, const std::string& sourceUrl);

// Lets a program that opens no window print to the terminal it was started from (Windows: a GUI program
// has no console of its own, so it joins its parent's unless its output already goes to a file or a
// pipe; elsewhere nothing is needed).
void useParentConsole();

// Whether a window can be shown at all (Linux: a display server is named, or a Qt platform that needs
// none; Windows: always), so that a start without one ends with its reason rather than an abort.
bool hasDisplay();

#ifdef _WIN32
// The text of that mark: the Internet zone and the address the file came from, as browsers write it.
std::string zoneIdentifierText(const std::string& sourceUrl);
#endif

} // namespace wrenlift::UpdaterPlatform
