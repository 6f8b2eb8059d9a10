// Linux only: trees deeper than the system's path limit, and names that make paths far longer
// than it, scanned whole. Slow under the sanitizers (every one of ten thousand folders has a path
// of twenty thousand characters to show), so a test program of its own with a longer timeout.
// Covers validator/core/ScanEngine.cpp, ScanWalker.cpp, FolderTree.cpp; validator/core/FolderHandle.cpp and
// FolderHandle_posix.cpp have no test of their own and are covered through these scans and those of
// tst_ScanWalker.
#include "tests/support/ScopedMount.h"
#include "tests/support/ScratchFolder.h"
#include "tests/validator/core/ScanTestTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace scan_test;

namespace {

// A chain of folders `levels` deep, each named `name`, with a file of `level` bytes ("f") in
// every `fileEvery`th folder, made one name at a time: the whole path may be far longer than the
// system takes in one call. Returns the number of files and their bytes.
std::pair<int, std::int64_t> makeChain(const fs::path& top, int levels, const std::string& name,
                                       int fileEvery)
{
    fs::create_directories(top);
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int files = 0;
    std::int64_t bytes = 0;
    for (int level = 1; level <= levels && fd >= 0; ++level) {
        EXPECT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
        if (level % fileEvery == 0 && fd >= 0) {
            const int file = openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            const std::string data(static_cast<std::size_t>(level), 'q');
            EXPECT_EQ(write(file, data.data(), data.size()), static_cast<ssize_t>(data.size()));
            close(file);
            ++files;
            bytes += level;
        }
    }
    if (fd >= 0)
        close(fd);
    return {files, bytes};
}

// Cuts such a chain into pieces beside it, each `every` levels deep, so that the scratch folder's
// removal, which goes by whole paths, can take it away.
void cutChain(const fs::path& top, int levels, const std::string& name, int every)
{
    const int base = open(top.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level < levels && fd >= 0; ++level) {
        int next = -1;
        if (level % every == 0) {
            const std::string piece = "piece" + std::to_string(level);
            renameat(fd, name.c_str(), base, piece.c_str());
            next = openat(base, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } else {
            next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        close(fd);
        fd = next;
    }
    if (fd >= 0)
        close(fd);
    close(base);
}

// A whole scan, keeping only the folders' count and the last one's path: a deep tree's every
// path at once would take gigabytes.
struct DeepScan
{
    std::optional<qvx::ScanEnd> end;
    qvx::ScanState figures;
    std::size_t folders = 0;
    std::size_t lastFolderLength = 0;
};

// How long a scan of a deep chain may take before the test calls it stuck. Each folder's path is built
// from its parents, and AddressSanitizer's allocator makes the 10 000-level chain's long paths several
// times slower to build and free than they are in an ordinary build.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::seconds DeepScanDeadline{480};
#else
constexpr std::chrono::seconds DeepScanDeadline{120};
#endif

DeepScan scanDeep(const fs::path& root, const qvx::ScanSettings& settings)
{
    DeepScan result;
    qvx::ScanEngine engine;
    if (!engine.start(root, settings))
        return result;
    const auto deadline = std::chrono::steady_clock::now() + DeepScanDeadline;
    while (!result.end && std::chrono::steady_clock::now() < deadline) {
        engine.waitForEvent(std::chrono::milliseconds(5));
        const qvx::ScanUpdate update = engine.takeUpdate();
        result.figures = update.figures;
        result.end = update.ended;
    }
    result.folders = engine.folders().size();
    if (result.folders > 0)
        result.lastFolderLength = engine.folders().path(result.folders - 1).native().size();
    return result;
}

// Depth and path length do not matter: folders are opened from their parents and files from
// their folders, one name at a time.
TEST(ScanDeepTrees, longPathsAndDeepChainsAreScannedWhole)
{
    struct Case
    {
        const char* what;
        int levels;
        std::string name;
        int fileEvery;
        int cutEvery;
        std::vector<qvx::ScanSettings> scans;
    };
    const std::vector<Case> cases{
        {"30 levels of 250-character names",
         30,
         std::string(250, 'n'),
         1,
         10,
         {{.deviceReads = true, .readers = 1},
          {.deviceReads = true, .readers = 4},
          {.deviceReads = false, .readers = 1},
          {.deviceReads = false, .readers = 4}}},
        // Each of its folders' paths is long: one scan (many readers: the parallel count) is enough.
        {"10 000 levels", 10000, "d", 1000, 1000, {{.deviceReads = true, .readers = 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvx::test::ScratchFolder dir;
        // On a tmpfs where the tests may mount one (as root): quicker to make, and gone at once.
        const fs::path memory = dir.path() / "tmpfs";
        const qvx::test::ScopedMount tmpfs("tmpfs", memory, "tmpfs");
        const bool mounted = tmpfs.mounted();
        const fs::path top = memory / "chain";
        const auto [files, bytes] = makeChain(top, c.levels, c.name, c.fileEvery);
        for (const qvx::ScanSettings& settings : c.scans) {
            SCOPED_TRACE(readWay(settings.deviceReads, settings.readers));
            const DeepScan result = scanDeep(top, settings);
            ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
            EXPECT_EQ(result.folders, static_cast<std::size_t>(c.levels) + 1);
            EXPECT_EQ(result.figures.FilesTotal, files);
            EXPECT_EQ(result.figures.FilesProcessed, files);
            EXPECT_EQ(result.figures.BytesProcessed, bytes);
            EXPECT_EQ(result.figures.FailureCount, 0);
            // The paths shown stay whole.
            EXPECT_EQ(result.lastFolderLength,
                      top.native().size() + static_cast<std::size_t>(c.levels) * (c.name.size() + 1));
        }
        if (!mounted)
            cutChain(top, c.levels, c.name, c.cutEvery);
    }
}

} // namespace
