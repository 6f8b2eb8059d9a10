// The pieces of the Windows desktop platform that decide what is started, apart from the starting itself.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qvx::WindowsDesktop {

// One argument quoted for a Windows command line, so that the C runtime's and CommandLineToArgvW's
// splitting give it back unchanged: blanks, quotes and backslashes included.
std::wstring quotedArgument(std::wstring_view argument);

// The command line that opens `file` in `notepad`: both quoted, the file as one argument.
std::wstring notepadCommandLine(const std::filesystem::path& notepad, const std::filesystem::path& file);

// The file's full path, with Windows' separators.
std::filesystem::path fullPath(const std::filesystem::path& file);

// The folder that Explorer opens when it cannot show the file selected: the file's own, absolute.
std::filesystem::path containingFolder(const std::filesystem::path& file);

} // namespace qvx::WindowsDesktop
