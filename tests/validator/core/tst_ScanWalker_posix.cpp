// POSIX only: symbolic links (to a file, dangling, to a folder, to /proc/self/mem) and a FIFO in
// the tree, with the exact counts, failures and kinds they give.
#include "tests/support/ScratchFolder.h"
#include "tests/validator/core/ScanTestTree.h"
#include "validator/core/DirectoryListing.h"
#include "validator/core/FileReader.h"
#include "validator/core/ScanWalker.h"

#include <array>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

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
    // The FIFO is counted apart, as never read.
    EXPECT_EQ(state.SpecialFiles, 1);
    // One pump per entry, "." and ".." included: 12 in root, 3, 4 and 3 below.
    EXPECT_EQ(observer.pumps, 22);
}

// The same failures and figures, read one file at a time or many at once, from the device or the cache.
TEST_F(ScanWalkerPosix, scanRecordsFailuresOfLinks)
{
    for (const bool device : {true, false}) {
        for (const int readers : {1, 8}) {
            SCOPED_TRACE(readWay(device, readers));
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
            EXPECT_EQ(result.figures.SpecialFiles, 1);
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
        const fs::path sub = tree / std::string("f").append(std::to_string(folder));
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

} // namespace
