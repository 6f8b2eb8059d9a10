// POSIX only: symbolic links (to a file, dangling, to a folder, to /proc/self/mem) and a FIFO in
// the tree, with the exact counts, failures and kinds they give.
#include "DirectoryListing.h"
#include "FileReader.h"
#include "ScanTestTree.h"
#include "ScanWalker.h"
#include "ScratchFolder.h"

#include <array>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace scan_test;

namespace {

class ScanWalkerPosix : public ::testing::Test
{
protected:
    // The regular tree and: sub/loop -> .. (folder link), link-to-file -> a.txt, dangling -> missing,
    // mem -> /proc/self/mem (opens, reads fail), fifo.
    void SetUp() override
    {
        makeRegularTree(m_root);
        fs::create_directory_symlink("..", m_root / "sub" / "loop");
        fs::create_symlink("a.txt", m_root / "link-to-file");
        fs::create_symlink("missing", m_root / "dangling");
        fs::create_symlink("/proc/self/mem", m_root / "mem");
        ASSERT_EQ(mkfifo((m_root / "fifo").c_str(), 0600), 0);
    }

    qvx::test::ScratchFolder m_dir;
    fs::path m_root = m_dir.path() / "root";
};

TEST_F(ScanWalkerPosix, enumerationCountsLinksButNeverFifosNorFolderLinks)
{
    qvx::ScanState state;
    RecordingObserver observer;
    const std::vector<fs::path> folders = countTree(m_root, state, observer);

    ASSERT_EQ(folders.size(), 4U);
    EXPECT_EQ(folders[0], m_root);
    EXPECT_EQ(asSet({folders[1], folders[2]}), asSet({m_root / ".hidden", m_root / "sub"}));
    EXPECT_EQ(folders[3], m_root / "sub" / "deep");
    EXPECT_EQ(observer.queued, std::vector<fs::path>(folders.begin() + 1, folders.end()));

    // Files: the regular ones, the link to a file (its target's size), the dangling link
    // and the link to /proc/self/mem; never the FIFO nor the folder link.
    EXPECT_EQ(state.FilesTotal, 9);
    EXPECT_EQ(state.BytesTotal, regularTreeBytes + 100);
    // One pump per entry, "." and ".." included: 12 in root, 3, 4 and 3 below.
    EXPECT_EQ(observer.pumps, 22);
}

// The same failures and figures, read one file at a time or many at once, from the device or the cache.
TEST_F(ScanWalkerPosix, scanRecordsFailuresOfLinks)
{
    for (const bool device : {true, false}) {
        for (const int readers : {1, 8}) {
            SCOPED_TRACE(std::string(device ? "device" : "cached") + " reads, readers " +
                         std::to_string(readers));
            const ScanResult result = runScan(m_root, {.deviceReads = device, .readers = readers});
            ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
            // The dangling link fails to open (not processed); /proc/self/mem opens, then its read fails.
            EXPECT_EQ(asSet(result.failures), asSet({m_root / "dangling", m_root / "mem"}));
            EXPECT_EQ(result.failures.size(), 2U);
            EXPECT_EQ(result.figures.FailureCount, 2);
            EXPECT_EQ(result.figures.FilesTotal, 9);
            EXPECT_EQ(result.figures.FilesProcessed, 8);
            EXPECT_EQ(result.figures.BytesProcessed, result.figures.BytesTotal);
            EXPECT_EQ(result.figures.CachedFiles, 0); // nothing here refuses device reads
        }
    }
}

// Failures come in the order of the listing, whichever reader finishes first: a tree where each
// folder holds a big file before its failing ones, read by many readers, reports what one
// reader reports.
TEST_F(ScanWalkerPosix, failuresComeInListingOrder)
{
    const fs::path tree = m_dir.path() / "ordered";
    for (int folder = 0; folder < 6; ++folder) {
        const fs::path sub = tree / ("f" + std::to_string(folder));
        fs::create_directories(sub);
        writeFile(sub / "big.bin", 3 * 1024 * 1024);
        for (int link = 0; link < 5; ++link)
            fs::create_symlink("missing", sub / ("dangling" + std::to_string(link)));
        writeFile(sub / "small.bin", 10);
    }
    const ScanResult one = runScan(tree, {.deviceReads = false, .readers = 1});
    ASSERT_EQ(one.failures.size(), 30U);
    for (const int readers : {2, 16}) {
        SCOPED_TRACE(readers);
        const ScanResult many = runScan(tree, {.deviceReads = true, .readers = readers});
        EXPECT_EQ(many.failures, one.failures);
        EXPECT_EQ(many.figures.FailureCount, 30);
        EXPECT_EQ(many.figures.FilesProcessed, one.figures.FilesProcessed);
        EXPECT_EQ(many.figures.BytesProcessed, one.figures.BytesProcessed);
    }
}

TEST_F(ScanWalkerPosix, listingClassifiesLinksAndFifos)
{
    using K = qvx::EntryKind;
    std::map<std::string, std::pair<K, std::int64_t>> seen;
    qvx::DirectoryListing listing(m_root);
    ASSERT_TRUE(listing.isOpen());
    qvx::DirectoryEntry entry;
    while (listing.next(entry))
        seen[entry.name] = {entry.kind, entry.size};
    EXPECT_EQ(seen.size(), 12U);
    EXPECT_EQ(seen["fifo"].first, K::Special);
    EXPECT_EQ(seen["link-to-file"], std::make_pair(K::File, std::int64_t{100}));
    EXPECT_EQ(seen["dangling"], std::make_pair(K::File, std::int64_t{0}));
    EXPECT_EQ(seen["mem"].first, K::File);

    // Without sizes (the reading pass) every entry still gets the same kind.
    qvx::DirectoryListing kindsOnly(m_root, qvx::ListingDetail::KindsOnly);
    std::size_t listed = 0;
    while (kindsOnly.next(entry)) {
        ++listed;
        EXPECT_EQ(entry.kind, seen[entry.name].first) << entry.name;
    }
    EXPECT_EQ(listed, seen.size());

    qvx::DirectoryListing sub(m_root / "sub");
    std::map<std::string, K> subKinds;
    while (sub.next(entry))
        subKinds[entry.name] = entry.kind;
    EXPECT_EQ(subKinds["loop"], K::FolderLink);
}

TEST_F(ScanWalkerPosix, readerNeverOpensFifosNorDanglingLinks)
{
    for (const qvx::ReadMode mode : {qvx::ReadMode::Cached, qvx::ReadMode::Device}) {
        qvx::FileReader reader(mode);
        EXPECT_FALSE(reader.open(m_root / "fifo")); // would block forever without O_NONBLOCK
        EXPECT_FALSE(reader.open(m_root / "dangling"));
        const ReadResult mem = readWhole(m_root / "mem", mode);
        EXPECT_TRUE(mem.opened);
        EXPECT_TRUE(mem.failed);
    }
}

// A device swapped in for a listed file after the counting pass must not be read forever.
TEST_F(ScanWalkerPosix, listedOpenOfADeviceFailsWithinAFewBlocks)
{
    qvx::FileReader reader;
    ASSERT_TRUE(reader.open("/dev/zero", qvx::OpenCheck::Listed));
    std::array<std::byte, qvx::BlockSize> block;
    int reads = 0;
    std::int64_t count = 0;
    while (reads < 64 && (count = reader.read(block)) == static_cast<std::int64_t>(qvx::BlockSize))
        ++reads;
    EXPECT_EQ(count, -1);
    EXPECT_LT(reads, 64);
    // Device reads check the kind when they open.
    qvx::FileReader device(qvx::ReadMode::Device);
    EXPECT_FALSE(device.open("/dev/zero", qvx::OpenCheck::Listed));
}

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

DeepScan scanDeep(const fs::path& root, const qvx::ScanSettings& settings)
{
    DeepScan result;
    qvx::ScanEngine engine;
    if (!engine.start(root, settings))
        return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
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
        fs::create_directories(memory);
        const bool mounted = mount("tmpfs", memory.c_str(), "tmpfs", 0, nullptr) == 0;
        struct Unmount
        {
            const fs::path& point;
            bool mounted;
            ~Unmount()
            {
                if (mounted)
                    umount2(point.c_str(), MNT_DETACH);
            }
        } unmount{memory, mounted};
        const fs::path top = memory / "chain";
        const auto [files, bytes] = makeChain(top, c.levels, c.name, c.fileEvery);
        for (const qvx::ScanSettings& settings : c.scans) {
            SCOPED_TRACE(std::string(settings.deviceReads ? "device" : "cached") + " reads, readers " +
                         std::to_string(settings.readers));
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
