// Splitting of a raw Windows command line into the updater's arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wrenlift {

// Returns the arguments that follow the program path. Blanks and control characters (codes 1 to 32)
// separate arguments; a double quote opens a run, closed by the next double quote or the end of the line,
// that may hold separators; the quotes themselves are dropped. A pair of double quotes at the start of an
// argument is skipped. There is no escape character: a backslash before a quote stays, and the quote still
// closes the run. The line ends at its first NUL character. The program path is split by the same rules.
std::vector<std::string> splitCommandLineArguments(std::string_view rawCommandLine);

} // namespace wrenlift
