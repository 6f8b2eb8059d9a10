// Collecting the reports that the crash handler wrote (shared by every platform).
#include "common/crash/CrashReport.h"

#include <algorithm>
#include <system_error>

namespace qvx {

std::vector<std::filesystem::path> collectNewCrashReports(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> written;
    for (fs::directory_iterator it(folder / "new", error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && it->path().extension() == ".txt")
            written.push_back(it->path());
    }
    // The names begin with the time of the crash, so that they sort by it.
    std::sort(written.begin(), written.end());
    std::vector<fs::path> collected;
    for (const fs::path& report : written) {
        const fs::path target = folder / report.filename();
        fs::rename(report, target, error);
        if (!error)
            collected.push_back(target);
    }
    return collected;
}

} // namespace qvx
