// What a program leaves behind when it really crashes: a fatal signal on Linux, an unhandled
// exception on Windows. A handler installed at start writes a small text report (program, version,
// reason and the stack as the C library or the system can tell it) into a folder of the user's own;
// the next start collects it and tells the user where it is. Nothing is sent anywhere. No Qt here:
// the handler must work whatever state the program is in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvx {

struct CrashReportSetup
{
    std::string program; // "qvx"
    std::string version; // "1.5.0.25"
    // Reports are written into folder/"new" and moved into folder once a start has announced them.
    std::filesystem::path folder;
};

// Installs the handler for the whole process; a second call replaces the first set-up. False (and
// nothing installed) when the report folder cannot be created.
bool installCrashHandler(const CrashReportSetup& setup);

// Reports written since the last call: moved from folder/"new" into folder, oldest first; their new
// paths. Empty when there are none or the folder cannot be read.
std::vector<std::filesystem::path> collectNewCrashReports(const std::filesystem::path& folder);

} // namespace qvx
