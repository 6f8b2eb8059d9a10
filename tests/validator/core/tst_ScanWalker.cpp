// The scan's two passes on real trees: what is counted, what is read, what fails, and Stop.
// The same expectations on every platform; links, FIFOs, junctions and the like are in the
// platform files beside this one.
#include "DirectoryListing.h"
#include "FileReader.h"
#include "ScanTestTree.h"
#include "ScanWalker.h"
#include "ScratchFolder.h"

#include <array>
#include <gtest/gtest.h>
#include <map>

using namespace scan_test;

namespace {

class ScanWalker : public ::testing::Test
{
protected:
    void SetUp() override { makeRegularTree(m_root); }

    qvx::test::ScratchFolder m_dir;
    fs::path m_root = m_dir.path() / "root";
};

TEST_F(ScanWalker, enumerationCountsFilesAndFoldersBreadthFirst)
{
    qvx::ScanState state;
    RecordingObserver observer;
    state.FilesTotal = 99; // stale figures of an earlier scan are reset
    state.BytesTotal = 99;
    qvx::ScanWalker(state, observer).FoldersToSL(m_root, state.FolderList);

    ASSERT_EQ(state.FolderList.size(), 4U);
    EXPECT_EQ(state.FolderList[0], m_root); // the root as given, first
    EXPECT_EQ(asSet({state.FolderList[1], state.FolderList[2]}),
              asSet({m_root / ".hidden", m_root / "sub"})); // level 1 in listing order
    EXPECT_EQ(state.FolderList[3], m_root / "sub" / "deep");
    EXPECT_EQ(observer.queued, std::vector<fs::path>(state.FolderList.begin() + 1, state.FolderList.end()));

    EXPECT_EQ(state.FilesTotal, 6);
    EXPECT_EQ(state.BytesTotal, regularTreeBytes);
    // One pump per entry, "." and ".." included: 8 in root, 3 in each folder below.
    EXPECT_EQ(observer.pumps, 17);
    EXPECT_EQ(state.FilesProcessed, 0);
    EXPECT_TRUE(observer.started.empty());
}

TEST_F(ScanWalker, readingPassReadsEveryFile)
{
    qvx::ScanState state;
    RecordingObserver observer;
    qvx::ScanWalker walker(state, observer);
    walker.FoldersToSL(m_root, state.FolderList);
    observer = RecordingObserver();
    EXPECT_TRUE(walker.ReadingPass());

    const std::set<fs::path> files{
        m_root / "a.txt",         m_root / "empty.bin",         m_root / "block.bin",
        m_root / "blockplus.bin", m_root / ".hidden" / "h.txt", m_root / "sub" / "deep" / "d.txt"};
    EXPECT_EQ(asSet(observer.started), files);
    EXPECT_EQ(observer.started.size(), files.size());
    EXPECT_TRUE(observer.failed.empty());
    EXPECT_EQ(state.FailureCount, 0);
    EXPECT_EQ(state.FilesProcessed, 6);
    EXPECT_EQ(observer.processed, 6);
    EXPECT_EQ(state.BytesProcessed, state.BytesTotal);
    EXPECT_FALSE(state.StopRequested);
}

TEST_F(ScanWalker, readsInBlocksOfFixedSize)
{
    struct Case
    {
        const char* label;
        std::size_t size;
        int reads;
        int gaugeRefreshes;
    };
    constexpr Case cases[] = {
        {"empty: one read, no gauge refresh", 0, 1, 0},  {"one byte", 1, 1, 1},
        {"16384: full block then 0 bytes", 16384, 2, 2}, {"16385: full block then 1 byte", 16385, 2, 2},
        {"three blocks and a bit", 3 * 16384 + 7, 4, 4}, {"nine blocks", 9 * 16384, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path file = m_dir.path() / "sized.bin";
        writeFile(file, c.size);

        qvx::ScanState state;
        RecordingObserver observer;
        qvx::ScanWalker(state, observer).ReadAFile(file);
        EXPECT_EQ(observer.pumps, c.reads);
        EXPECT_EQ(observer.progress, c.gaugeRefreshes);
        EXPECT_EQ(state.BytesProcessed, static_cast<std::int64_t>(c.size));
        EXPECT_EQ(state.FilesProcessed, 1);
        EXPECT_EQ(state.FailureCount, 0);

        // The reading pass opens what its listing has just shown without taking the size again:
        // the same reads and refreshes, and one refresh more after the file.
        const fs::path folder = m_dir.path() / "sized";
        fs::create_directories(folder);
        fs::rename(file, folder / "sized.bin");
        qvx::ScanState pass;
        RecordingObserver passObserver;
        qvx::ScanWalker walker(pass, passObserver);
        walker.FoldersToSL(folder, pass.FolderList);
        passObserver.pumps = 0;
        EXPECT_TRUE(walker.ReadingPass());
        EXPECT_EQ(passObserver.pumps, c.reads);
        EXPECT_EQ(passObserver.progress, c.gaugeRefreshes + 1);
        EXPECT_EQ(pass.BytesProcessed, static_cast<std::int64_t>(c.size));
        EXPECT_EQ(pass.FilesProcessed, 1);
        EXPECT_EQ(pass.FailureCount, 0);
        fs::remove(folder / "sized.bin");
    }
}

TEST_F(ScanWalker, stopDuringEnumerationEndsAtOnce)
{
    qvx::ScanState state;
    RecordingObserver observer;
    observer.onPump = [&] { state.StopRequested = true; };
    qvx::ScanWalker(state, observer).FoldersToSL(m_root, state.FolderList);
    EXPECT_EQ(observer.pumps, 1); // tested right after the first entry
    EXPECT_EQ(state.FolderList, std::vector<fs::path>{m_root});
    EXPECT_LE(state.FilesTotal, 1);
}

TEST_F(ScanWalker, stopDuringReadingEndsAfterCurrentBlock)
{
    const fs::path tree = m_dir.path() / "stop";
    fs::create_directories(tree);
    writeFile(tree / "one.bin", 3 * 16384);
    writeFile(tree / "two.bin", 3 * 16384);

    qvx::ScanState state;
    RecordingObserver observer;
    qvx::ScanWalker walker(state, observer);
    walker.FoldersToSL(tree, state.FolderList);
    observer.onPump = [&] { state.StopRequested = true; };
    EXPECT_FALSE(walker.ReadingPass());
    EXPECT_EQ(state.BytesProcessed, 16384);
    EXPECT_EQ(state.FilesProcessed, 1); // closed after its block, counted, and no next file
    EXPECT_EQ(observer.started.size(), 1U);
    EXPECT_EQ(state.FailureCount, 0);
}

TEST_F(ScanWalker, foldersThatVanishAddNothing)
{
    const fs::path tree = m_dir.path() / "vanish";
    fs::create_directories(tree / "keep");
    fs::create_directories(tree / "gone-before-listing");
    fs::create_directories(tree / "gone-between-passes");
    writeFile(tree / "keep" / "k.txt", 5);
    writeFile(tree / "gone-before-listing" / "x.txt", 7);
    writeFile(tree / "gone-between-passes" / "y.txt", 11);

    qvx::ScanState state;
    RecordingObserver observer;
    observer.onFolderQueued = [&](const fs::path& folder) {
        if (folder.filename() == "gone-before-listing")
            fs::remove_all(folder);
    };
    qvx::ScanWalker walker(state, observer);
    walker.FoldersToSL(tree, state.FolderList);
    EXPECT_EQ(state.FolderList.size(), 4U); // a folder that cannot be listed still counts
    EXPECT_EQ(state.FilesTotal, 2);
    EXPECT_EQ(state.BytesTotal, 16);

    fs::remove_all(tree / "gone-between-passes");
    EXPECT_TRUE(walker.ReadingPass());
    EXPECT_EQ(observer.started, std::vector<fs::path>{tree / "keep" / "k.txt"});
    EXPECT_EQ(state.FilesProcessed, 1);
    EXPECT_EQ(state.FailureCount, 0);
}

TEST_F(ScanWalker, rootThatCannotBeListedGivesNothing)
{
    const fs::path missing = m_dir.path() / "no-such-folder";
    qvx::ScanState state;
    RecordingObserver observer;
    qvx::ScanWalker walker(state, observer);
    walker.FoldersToSL(missing, state.FolderList);
    EXPECT_EQ(state.FolderList, std::vector<fs::path>{missing});
    EXPECT_EQ(state.FilesTotal, 0);
    EXPECT_TRUE(walker.ReadingPass());
    EXPECT_EQ(state.FailureCount, 0);
    EXPECT_EQ(observer.pumps, 0);
}

TEST_F(ScanWalker, listingClassifiesEntries)
{
    using K = qvx::EntryKind;
    std::map<fs::path::string_type, std::pair<K, std::int64_t>> seen;
    qvx::DirectoryListing listing(m_root);
    ASSERT_TRUE(listing.isOpen());
    qvx::DirectoryEntry entry;
    while (listing.next(entry))
        seen[entry.name] = {entry.kind, entry.size};
    const auto name = [](const char* text) { return fs::path(text).native(); };
    EXPECT_EQ(seen.size(), 8U);
    EXPECT_EQ(seen[name(".")].first, K::Dots);
    EXPECT_EQ(seen[name("..")].first, K::Dots);
    EXPECT_EQ(seen[name("sub")].first, K::Folder);
    EXPECT_EQ(seen[name(".hidden")].first, K::Folder);
    EXPECT_EQ(seen[name("empty.bin")], std::make_pair(K::File, std::int64_t{0}));
    EXPECT_EQ(seen[name("blockplus.bin")], std::make_pair(K::File, std::int64_t{16385}));

    // Without sizes (the reading pass) every entry still gets the same kind.
    qvx::DirectoryListing kindsOnly(m_root, qvx::ListingDetail::KindsOnly);
    std::size_t listed = 0;
    while (kindsOnly.next(entry)) {
        ++listed;
        EXPECT_EQ(entry.kind, seen[entry.name].first);
    }
    EXPECT_EQ(listed, seen.size());

    EXPECT_FALSE(qvx::DirectoryListing(m_root / "a.txt").isOpen());
}

TEST_F(ScanWalker, readerReadsBlocksAndOpensOnlyFiles)
{
    qvx::FileReader reader;
    EXPECT_FALSE(reader.open(m_root / "sub"));
    EXPECT_FALSE(reader.open(m_root / "missing"));
    ASSERT_TRUE(reader.open(m_root / "blockplus.bin"));
    EXPECT_EQ(reader.size(), 16385);
    std::array<std::byte, qvx::BlockSize> block;
    EXPECT_EQ(reader.read(block), 16384);
    EXPECT_EQ(reader.read(block), 1);
    EXPECT_EQ(reader.read(block), 0);
    EXPECT_TRUE(reader.close());
}

} // namespace
