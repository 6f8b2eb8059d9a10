// Helpers of the scan tests: files of a given size, the tree every platform shares, an observer
// that records what the counting pass reports, and whole scans run to their end.
#pragma once

#include "validator/core/FileReader.h"
#include "validator/core/FolderTree.h"
#include "validator/core/ScanEngine.h"
#include "validator/core/ScanObserver.h"
#include "validator/core/ScanWalker.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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

// Records what the counting pass reports, and can act at a chosen hook.
class RecordingObserver : public qvx::ScanObserver
{
public:
    void folderQueued(const fs::path& folder) override
    {
        queued.push_back(folder);
        if (onFolderQueued)
            onFolderQueued(folder);
    }
    void pumpEvents() override
    {
        ++pumps;
        if (onPump)
            onPump();
    }

    std::vector<fs::path> queued;
    int pumps = 0;
    std::function<void(const fs::path&)> onFolderQueued;
    std::function<void()> onPump;
};

inline std::vector<fs::path> allPaths(const qvx::FolderTree& tree)
{
    std::vector<fs::path> paths;
    for (std::size_t i = 0; i < tree.size(); ++i)
        paths.push_back(tree.path(i));
    return paths;
}

// The counting pass alone: the folders in list order, with the totals in state.
inline std::vector<fs::path> countTree(const fs::path& root, qvx::ScanState& state,
                                       RecordingObserver& observer)
{
    qvx::FolderTree tree;
    qvx::ScanWalker(state, observer).FoldersToSL(root, tree);
    return allPaths(tree);
}

// A whole scan, as a front end sees it when it takes every update.
struct ScanResult
{
    qvx::ScanState figures;
    std::vector<fs::path> folders;
    std::vector<fs::path> failures;         // in the order reported
    std::vector<qvx::ScanFinding> findings; // failures and warnings, in the order reported
    std::optional<qvx::ScanEnd> end;
    int readers = 0;
};

inline ScanResult runScan(const fs::path& root, const qvx::ScanSettings& settings = {},
                          const std::function<void(qvx::ScanEngine&, const qvx::ScanUpdate&)>& onUpdate = {})
{
    ScanResult result;
    qvx::ScanEngine engine;
    if (!engine.start(root, settings))
        return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!result.end && std::chrono::steady_clock::now() < deadline) {
        engine.waitForEvent(std::chrono::milliseconds(5));
        qvx::ScanUpdate update = engine.takeUpdate();
        for (qvx::ScanFinding& finding : update.findings) {
            if (finding.kind() == qvx::FindingKind::Failure)
                result.failures.push_back(finding.path);
            result.findings.push_back(std::move(finding));
        }
        result.figures = update.figures;
        result.end = update.ended;
        if (onUpdate)
            onUpdate(engine, update);
    }
    result.folders = allPaths(engine.folders());
    result.readers = engine.readerCount();
    return result;
}

// One file read to its end as a reader reads it.
struct ReadResult
{
    bool opened = false;
    bool failed = false;
    int reads = 0;
    std::int64_t bytes = 0;
    bool pastCache = true;
};

inline ReadResult readWhole(const fs::path& file, qvx::ReadMode mode = qvx::ReadMode::Cached,
                            qvx::OpenCheck check = qvx::OpenCheck::Verify)
{
    ReadResult result;
    qvx::FileReader reader(mode);
    qvx::ReadBuffer buffer(reader.blockSize());
    result.opened = reader.open(file, check);
    if (!result.opened) {
        result.failed = true;
        return result;
    }
    for (;;) {
        const std::int64_t count = reader.read(buffer.bytes());
        ++result.reads;
        if (count < 0) {
            result.failed = true;
            break;
        }
        result.bytes += count;
        if (count != static_cast<std::int64_t>(reader.blockSize()))
            break;
    }
    result.pastCache = reader.readPastCache();
    if (!reader.close())
        result.failed = true;
    return result;
}

inline std::set<fs::path> asSet(const std::vector<fs::path>& paths)
{
    return {paths.begin(), paths.end()};
}

// How a scan reads, for the trace of a test that runs it in several ways: "device reads, readers 4".
inline std::string readWay(bool deviceReads, int readers)
{
    return std::string(deviceReads ? "device" : "cached") + " reads, readers " + std::to_string(readers);
}

} // namespace scan_test
