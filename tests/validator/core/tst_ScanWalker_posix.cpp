// POSIX only: symbolic links (to a file, dangling, to a folder, to /proc/self/mem) and a FIFO in
// the tree, with the exact counts, failures and kinds they give.
#include "DirectoryListing.h"
#include "FileReader.h"
#include "ScanTestTree.h"
#include "ScanWalker.h"
#include "ScratchFolder.h"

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
    qvx::ScanWalker(state, observer).FoldersToSL(m_root, state.FolderList);

    ASSERT_EQ(state.FolderList.size(), 4U);
    EXPECT_EQ(state.FolderList[0], m_root);
    EXPECT_EQ(asSet({state.FolderList[1], state.FolderList[2]}), asSet({m_root / ".hidden", m_root / "sub"}));
    EXPECT_EQ(state.FolderList[3], m_root / "sub" / "deep");
    EXPECT_EQ(observer.queued, std::vector<fs::path>(state.FolderList.begin() + 1, state.FolderList.end()));

    // Files: the regular ones, the link to a file (its target's size), the dangling link
    // and the link to /proc/self/mem; never the FIFO nor the folder link.
    EXPECT_EQ(state.FilesTotal, 9);
    EXPECT_EQ(state.BytesTotal, regularTreeBytes + 100);
    // One pump per entry, "." and ".." included: 12 in root, 3, 4 and 3 below.
    EXPECT_EQ(observer.pumps, 22);
    EXPECT_EQ(state.FilesProcessed, 0);
    EXPECT_TRUE(observer.started.empty());
}

TEST_F(ScanWalkerPosix, readingPassRecordsFailuresOfLinks)
{
    qvx::ScanState state;
    RecordingObserver observer;
    qvx::ScanWalker walker(state, observer);
    walker.FoldersToSL(m_root, state.FolderList);
    observer = RecordingObserver();
    EXPECT_TRUE(walker.ReadingPass());

    const std::set<fs::path> files{
        m_root / "a.txt",         m_root / "empty.bin",         m_root / "block.bin",
        m_root / "blockplus.bin", m_root / "link-to-file",      m_root / "dangling",
        m_root / "mem",           m_root / ".hidden" / "h.txt", m_root / "sub" / "deep" / "d.txt"};
    EXPECT_EQ(asSet(observer.started), files);
    EXPECT_EQ(observer.started.size(), files.size());
    // The dangling link fails to open (not processed); /proc/self/mem opens, then its read fails.
    EXPECT_EQ(asSet(observer.failed), asSet({m_root / "dangling", m_root / "mem"}));
    EXPECT_EQ(state.FailureCount, 2);
    EXPECT_EQ(state.FilesProcessed, 8);
    EXPECT_EQ(observer.processed, 8);
    EXPECT_EQ(state.BytesProcessed, state.BytesTotal);
    EXPECT_FALSE(state.StopRequested);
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
    qvx::FileReader reader;
    EXPECT_FALSE(reader.open(m_root / "fifo")); // would block forever without O_NONBLOCK
    EXPECT_FALSE(reader.open(m_root / "dangling"));
    ASSERT_TRUE(reader.open(m_root / "mem"));
    std::array<std::byte, qvx::BlockSize> block;
    EXPECT_EQ(reader.read(block), -1);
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
}

} // namespace
