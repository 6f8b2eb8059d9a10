// Linux only: which files this process holds open, seen from the system's side (/proc/self/fd), so
// that a test can tell that a reader has opened a file without asking the code under test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <system_error>

namespace qvx::test {

// How many regular files at `path` or below it this process holds open (folders it holds open to
// list them are not counted).
inline std::size_t openFilesUnder(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    const fs::path whole = path.lexically_normal();
    std::size_t count = 0;
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", error)) {
        const fs::path target = fs::read_symlink(fd.path(), error);
        if (error)
            continue;
        if (std::mismatch(whole.begin(), whole.end(), target.begin(), target.end()).first == whole.end() &&
            fs::is_regular_file(target, error))
            ++count;
    }
    return count;
}

} // namespace qvx::test
