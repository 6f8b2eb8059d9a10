// A fresh, empty folder under the system's temporary folder for one test, removed with everything in it
// when the test ends.
#pragma once

#include <filesystem>

namespace qvx::test {

class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace qvx::test
