// Helpers of the scan tests: files of a given size, the tree every platform shares, and an observer
// that records what the scan reports.
#pragma once

#include "ScanObserver.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace scan_test {

namespace fs = std::filesystem;

inline void writeFile(const fs::path& file, std::size_t size)
{
    std::ofstream out(file, std::ios::binary);
    const std::string data(size, 'q');
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// root/  a.txt(100) empty.bin(0) block.bin(16384) blockplus.bin(16385) .hidden/h.txt(10) sub/deep/d.txt(1)
inline void makeRegularTree(const fs::path& root)
{
    fs::create_directories(root / ".hidden");
    fs::create_directories(root / "sub" / "deep");
    writeFile(root / "a.txt", 100);
    writeFile(root / "empty.bin", 0);
    writeFile(root / "block.bin", 16384);
    writeFile(root / "blockplus.bin", 16385);
    writeFile(root / ".hidden" / "h.txt", 10);
    writeFile(root / "sub" / "deep" / "d.txt", 1);
}
inline constexpr std::int64_t regularTreeBytes = 100 + 0 + 16384 + 16385 + 10 + 1;

// Records what the scan reports, and can act at a chosen hook (as a window handler would).
class RecordingObserver : public qvx::ScanObserver
{
public:
    void folderQueued(const fs::path& folder) override
    {
        queued.push_back(folder);
        if (onFolderQueued)
            onFolderQueued(folder);
    }
    void fileStarted(const fs::path& file) override { started.push_back(file); }
    void fileFailed(const fs::path& file) override { failed.push_back(file); }
    void fileProcessed() override { ++processed; }
    void progressChanged() override { ++progress; }
    void pumpEvents() override
    {
        ++pumps;
        if (onPump)
            onPump();
    }

    std::vector<fs::path> queued, started, failed;
    int processed = 0, progress = 0, pumps = 0;
    std::function<void(const fs::path&)> onFolderQueued;
    std::function<void()> onPump;
};

inline std::set<fs::path> asSet(const std::vector<fs::path>& paths)
{
    return {paths.begin(), paths.end()};
}

} // namespace scan_test
