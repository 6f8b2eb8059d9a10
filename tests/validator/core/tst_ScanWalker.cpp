// The scan's two passes on real trees: what is counted, what is read, what fails, and Stop.
// The same expectations on every platform; links, FIFOs, junctions and the like are in the
// platform files beside this one.
// Covers validator/core/ScanWalker.cpp, ScanEngine.cpp, DirectoryListing_*.cpp, ListedFiles.cpp,
// FolderTree.cpp; validator/core/FolderHandle.cpp and FolderHandle_*.cpp have no test of their own and are
// covered through these scans and those of tst_ScanDeepTrees.
#ifndef _WIN32
#include "tests/support/OpenFiles.h"
#endif
#include "tests/support/ScratchFolder.h"
#include "tests/validator/core/ScanTestTree.h"
#include "validator/core/DirectoryListing.h"
#include "validator/core/EntryAttributes.h"
#include "validator/core/FileCheck.h"
#include "validator/core/FileReader.h"
#include "validator/core/FolderHandle.h"
#include "validator/core/ListedFiles.h"
#include "validator/core/ScanWalker.h"

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <span>
#include <stdexcept>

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
    const std::vector<fs::path> folders = countTree(m_root, state, observer);

    ASSERT_EQ(folders.size(), 4U);
    EXPECT_EQ(folders[0], m_root); // the root as given, first
    EXPECT_EQ(asSet({folders[1], folders[2]}), asSet({m_root / ".hidden", m_root / "sub"})); // listing order
    EXPECT_EQ(folders[3], m_root / "sub" / "deep");
    EXPECT_EQ(observer.queued, std::vector<fs::path>(folders.begin() + 1, folders.end()));

    EXPECT_EQ(state.FilesTotal, 6);
    EXPECT_EQ(state.BytesTotal, regularTreeBytes);
    // One pump per entry, "." and ".." included: 8 in root, 3 in each folder below.
    EXPECT_EQ(observer.pumps, 17);
    EXPECT_EQ(state.FilesProcessed, 0);
}

// Both ways of reading, with one reader and with many: the same files, figures and folders.
TEST_F(ScanWalker, scanReadsEveryFileOnceWhateverTheReaders)
{
    // Many readers also count with several threads: the folder list stays the one-thread pass's.
    qvx::ScanState counted;
    RecordingObserver observer;
    const std::vector<fs::path> folders = countTree(m_root, counted, observer);
    for (const bool device : {true, false}) {
        for (const int readers : {1, 4, 0}) {
            SCOPED_TRACE(readWay(device, readers));
            const ScanResult result = runScan(m_root, {.deviceReads = device, .readers = readers});
            ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
            EXPECT_TRUE(result.failures.empty());
            EXPECT_EQ(result.figures.FailureCount, 0);
            EXPECT_EQ(result.figures.FilesTotal, 6);
            EXPECT_EQ(result.figures.FilesProcessed, 6);
            EXPECT_EQ(result.figures.BytesTotal, regularTreeBytes);
            EXPECT_EQ(result.figures.BytesProcessed, regularTreeBytes);
            EXPECT_EQ(result.folders, folders);
            if (readers > 0) {
                EXPECT_EQ(result.readers, readers);
            } else {
                EXPECT_GE(result.readers, 1);
            }
        }
    }
}

TEST_F(ScanWalker, readsInBlocksOfTheirMode)
{
    struct Case
    {
        const char* label;
        std::size_t size;
        int cachedReads; // 16 KiB blocks
        int deviceReads; // large blocks: one read, and one more when the file fills them exactly
    };
    constexpr std::size_t big = qvx::DeviceBlockSize;
    const Case cases[] = {
        {"empty: one read", 0, 1, 1},
        {"one byte", 1, 1, 1},
        {"16384: full block then 0 bytes", 16384, 2, 1},
        {"16385: full block then 1 byte", 16385, 2, 1},
        {"three blocks and a bit", 3 * 16384 + 7, 4, 1},
        {"one device block exactly", big, big / 16384 + 1, 2},
        {"a device block and a bit", big + 4097, big / 16384 + 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path file = m_dir.path() / "sized.bin";
        writeFile(file, c.size);
        const ReadResult cached = readWhole(file, qvx::ReadMode::Cached);
        EXPECT_EQ(cached.reads, c.cachedReads);
        EXPECT_EQ(cached.bytes, static_cast<std::int64_t>(c.size));
        EXPECT_FALSE(cached.failed);
        const ReadResult listed = readWhole(file, qvx::ReadMode::Cached, qvx::OpenCheck::Listed);
        EXPECT_EQ(listed.reads, c.cachedReads);
        EXPECT_EQ(listed.bytes, static_cast<std::int64_t>(c.size));
        const ReadResult device = readWhole(file, qvx::ReadMode::Device);
        EXPECT_EQ(device.bytes, static_cast<std::int64_t>(c.size));
        EXPECT_FALSE(device.failed);
        // Where the file system refuses device reads, the file is read through the cache instead.
        if (device.pastCache) {
            EXPECT_EQ(device.reads, c.deviceReads);
        }
    }
}

// A file that grows while it is read is read on to its new end, whichever way it is read, and the
// change is told: an end taken from the size the file had at its open counts only once the size it
// has now confirms it.
TEST_F(ScanWalker, aFileThatGrowsWhileReadIsReadToItsNewEnd)
{
    constexpr std::int64_t added = 5000;
    // Appends to the file as soon as it is shown its first block, which ends at the size taken at
    // the open.
    class AppendingContent : public qvx::ContentReader
    {
    public:
        explicit AppendingContent(fs::path file) : m_file(std::move(file)) {}
        void begin(const fs::path&, const qvx::FileIdentity&) override {}
        void add(std::span<const std::byte> bytes) override
        {
            if (seen == 0)
                std::ofstream(m_file, std::ios::binary | std::ios::app) << std::string(added, 'x');
            seen += static_cast<std::int64_t>(bytes.size());
        }
        std::optional<qvx::ScanFinding> end(bool) override { return std::nullopt; }
        std::int64_t seen = 0;

    private:
        fs::path m_file;
    };
    const fs::path file = m_dir.path() / "growing.bin";
    for (const qvx::ReadMode mode : {qvx::ReadMode::Cached, qvx::ReadMode::Device}) {
        for (const std::int64_t size : {std::int64_t{10000}, static_cast<std::int64_t>(qvx::BlockSize)}) {
            SCOPED_TRACE(std::string(mode == qvx::ReadMode::Device ? "device" : "cached") + " reads, " +
                         std::to_string(size) + " bytes");
            writeFile(file, static_cast<std::size_t>(size));
            // Written an hour ago: the append moves the modification time for certain.
            fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
            qvx::FileReader reader(mode);
            qvx::ReadBuffer buffer(reader.blockSize());
            ASSERT_TRUE(reader.open(file));
            const qvx::FileCheckSettings settings;
            qvx::FileCheck check(reader, buffer.bytes(), settings);
            AppendingContent content(file);
            std::vector<qvx::ScanFinding> found;
            const qvx::FileCheckResult result = check.read(file, &content, found);
#ifdef _WIN32
            // Windows' reader takes the end where a read met it, before the file grew or after:
            // what it read is what it says it read, and the change is told either way.
            EXPECT_TRUE(content.seen == size || content.seen == size + added) << content.seen;
            const std::int64_t delivered = content.seen;
#else
            // Here the end taken from the size is checked against the size now, and read on.
            EXPECT_EQ(content.seen, size + added);
            const std::int64_t delivered = size + added;
#endif
            ASSERT_EQ(found.size(), 1U);
            EXPECT_EQ(found[0].reason, qvx::FindingReason::ChangedDuringScan);
            EXPECT_EQ(found[0].listedSize, size);
            EXPECT_EQ(found[0].deliveredSize, delivered);
            EXPECT_TRUE(result.failed);
            EXPECT_FALSE(result.readWhole);
        }
    }
}

// A check of the content that prepares as a test tells it to, and counts what the scan asks of it.
class PreparedContent : public qvx::ContentCheck
{
public:
    enum class Opening
    {
        Usable,
        Unusable,
        Throws,
        WaitsForStop, // as a long load does that looks at the stop request
    };

    PreparedContent(Opening opening, std::vector<qvx::ScanNote> notes)
        : m_opening(opening), m_notes(std::move(notes))
    {
    }

    qvx::ContentCheckStart open(const std::atomic<bool>& stop) override
    {
        switch (m_opening) {
        case Opening::Usable:
            return {.usable = true, .notes = m_notes};
        case Opening::Unusable:
            return {.usable = false, .notes = m_notes};
        case Opening::Throws:
            throw std::runtime_error("the check broke");
        case Opening::WaitsForStop:
            stop.wait(false);
            sawStop = true;
            return {.usable = true, .notes = m_notes};
        }
        return {};
    }
    std::unique_ptr<qvx::ContentReader> newReader() override
    {
        ++readers;
        return std::make_unique<Reader>(files);
    }
    void scanEnded(bool) override { ended = true; }

    std::atomic<int> readers{0};
    std::atomic<int> files{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> sawStop{false};

private:
    class Reader : public qvx::ContentReader
    {
    public:
        explicit Reader(std::atomic<int>& files) : m_files(files) {}
        void begin(const fs::path&, const qvx::FileIdentity&) override {}
        void add(std::span<const std::byte>) override {}
        std::optional<qvx::ScanFinding> end(bool) override
        {
            ++m_files;
            return std::nullopt;
        }

    private:
        std::atomic<int>& m_files;
    };

    const Opening m_opening;
    const std::vector<qvx::ScanNote> m_notes;
};

// The check prepares on the scan's own thread; what it says reaches the front end through the
// updates, and one that cannot be used leaves the scan reading without it, or ends a scan that
// needs it before anything is read.
TEST_F(ScanWalker, contentCheckPreparesBesideTheCountingAndSaysWhatItMustThroughTheUpdates)
{
    using Opening = PreparedContent::Opening;
    using Level = qvx::ScanNote::Level;
    struct Case
    {
        const char* name;
        Opening opening;
        bool required;
        std::vector<qvx::ScanNote> notes; // said by the check
        qvx::ScanEnd end;
        bool dropped;
        std::vector<qvx::ScanNote> told; // reaching the front end
    };
    const qvx::ScanNote first{Level::Info, "only records"};
    const qvx::ScanNote held{Level::Warning, "held by another scan"};
    const std::vector<Case> cases{
        {"usable", Opening::Usable, false, {first}, qvx::ScanEnd::Completed, false, {first}},
        {"usable, quiet", Opening::Usable, true, {}, qvx::ScanEnd::Completed, false, {}},
        {"unusable", Opening::Unusable, false, {held}, qvx::ScanEnd::Completed, true, {held}},
        {"unusable, required", Opening::Unusable, true, {held}, qvx::ScanEnd::StoppedCounting, true, {held}},
        {"throws",
         Opening::Throws,
         false,
         {},
         qvx::ScanEnd::Completed,
         true,
         {{Level::Warning, "the check broke"}}},
        {"stopped while preparing",
         Opening::WaitsForStop,
         false,
         {first},
         qvx::ScanEnd::StoppedCounting,
         false,
         {first}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto check = std::make_shared<PreparedContent>(test.opening, test.notes);
        std::vector<qvx::ScanNote> told;
        int dropped = 0;
        const ScanResult result =
            runScan(m_root,
                    {.deviceReads = false,
                     .readers = 2,
                     .contentCheck = check,
                     .contentCheckRequired = test.required},
                    [&](qvx::ScanEngine& engine, const qvx::ScanUpdate& update) {
                        told.insert(told.end(), update.notes.begin(), update.notes.end());
                        dropped += update.contentCheckDropped ? 1 : 0;
                        if (test.opening == Opening::WaitsForStop)
                            engine.requestStop();
                    });
        ASSERT_EQ(result.end, test.end);
        EXPECT_EQ(told, test.told);
        EXPECT_EQ(dropped, test.dropped ? 1 : 0);
        const bool read = test.end == qvx::ScanEnd::Completed;
        EXPECT_EQ(result.figures.FilesProcessed, read ? 6 : 0);
        const bool used = read && !test.dropped;
        EXPECT_EQ(check->files, used ? 6 : 0);
        EXPECT_EQ(check->readers > 0, used);
        EXPECT_EQ(check->ended, used);
        EXPECT_EQ(check->sawStop, test.opening == Opening::WaitsForStop);
    }
}

TEST_F(ScanWalker, stopDuringEnumerationEndsAtOnce)
{
    qvx::ScanState state;
    RecordingObserver observer;
    observer.onPump = [&] { state.StopRequested = true; };
    const std::vector<fs::path> folders = countTree(m_root, state, observer);
    EXPECT_EQ(observer.pumps, 1); // tested right after the first entry
    EXPECT_EQ(folders, std::vector<fs::path>{m_root});
    EXPECT_LE(state.FilesTotal, 1);
}

TEST_F(ScanWalker, stopDuringReadingEndsAfterTheCurrentBlock)
{
    // Files far too large to be read before the stop: each reader stops after its current block.
    const fs::path tree = m_dir.path() / "stop";
    fs::create_directories(tree);
#ifdef _WIN32
    constexpr std::int64_t size = std::int64_t{1} << 30; // 1 GiB: NTFS gives a plain file its clusters
#else
    constexpr std::int64_t size = std::int64_t{1} << 40; // 1 TiB of holes: none is read to its end
#endif
    for (const char* name : {"one.bin", "two.bin", "three.bin"}) {
        writeFile(tree / name, 0);
        fs::resize_file(tree / name, size);
    }

#ifdef _WIN32
    // No list of this process's open files here: with one reader, read bytes mean its file is open.
    const auto allOpen = [](const fs::path&, int, const qvx::ScanUpdate& update) {
        return update.figures.BytesProcessed > 0;
    };
    const std::initializer_list<int> readerCounts{1};
#else
    const auto allOpen = [](const fs::path& folder, int readers, const qvx::ScanUpdate& update) {
        return qvx::test::openFilesUnder(folder) == static_cast<std::size_t>(readers) &&
               update.figures.BytesProcessed > 0;
    };
    const std::initializer_list<int> readerCounts{1, 2};
#endif
    for (const int readers : readerCounts) {
        SCOPED_TRACE(readers);
        bool stopped = false;
        const ScanResult result = runScan(tree, {.deviceReads = false, .readers = readers},
                                          [&](qvx::ScanEngine& engine, const qvx::ScanUpdate& update) {
                                              // Every reader in its file: open, but not processed while its
                                              // reading goes on.
                                              if (!stopped && allOpen(tree, readers, update)) {
                                                  EXPECT_EQ(update.figures.FilesProcessed, 0);
                                                  stopped = true;
                                                  engine.requestStop();
                                              }
                                          });
        ASSERT_EQ(result.end, qvx::ScanEnd::Stopped);
        EXPECT_EQ(result.figures.FilesProcessed, readers); // closed after a block, counted, no next file
        EXPECT_LT(result.figures.BytesProcessed, 3 * size);
        EXPECT_EQ(result.figures.FailureCount, 0);
    }
}

TEST_F(ScanWalker, foldersThatVanishAddNothing)
{
    const fs::path tree = m_dir.path() / "vanish";
    fs::create_directories(tree / "keep");
    fs::create_directories(tree / "gone-before-listing");
    writeFile(tree / "keep" / "k.txt", 5);
    writeFile(tree / "gone-before-listing" / "x.txt", 7);

    qvx::ScanState state;
    RecordingObserver observer;
    observer.onFolderQueued = [&](const fs::path& folder) {
        if (folder.filename() == "gone-before-listing")
            fs::remove_all(folder);
    };
    const std::vector<fs::path> folders = countTree(tree, state, observer);
    EXPECT_EQ(folders.size(), 3U); // a folder that cannot be listed still counts
    EXPECT_EQ(state.FilesTotal, 1);
    EXPECT_EQ(state.BytesTotal, 5);
}

// Nothing was read, so the scan must not look like one that read everything.
TEST_F(ScanWalker, rootThatCannotBeListedIsAFailure)
{
    const fs::path missing = m_dir.path() / "no-such-folder";
    const ScanResult result = runScan(missing);
    EXPECT_EQ(result.end, qvx::ScanEnd::Completed);
    EXPECT_EQ(result.folders, std::vector<fs::path>{missing});
    EXPECT_EQ(result.figures.FilesTotal, 0);
    EXPECT_EQ(result.figures.FilesProcessed, 0);
    EXPECT_EQ(result.figures.FailureCount, 1);
    ASSERT_EQ(result.findings.size(), 1U);
    EXPECT_EQ(result.findings[0].path, missing);
    EXPECT_TRUE(result.findings[0].folder);
    EXPECT_EQ(result.findings[0].reason, qvx::FindingReason::Missing);
    EXPECT_EQ(qvx::findingText(result.findings[0]),
              "cannot list (missing: removed or renamed during the scan)");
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

// A folder held open is listed on its own descriptor by the first listing only: a second listing of
// the same handle, started while the first is under way, keeps a place of its own, and neither
// loses an entry to the other.
TEST_F(ScanWalker, listingsOfOneFolderHandleKeepTheirOwnPlace)
{
    qvx::FolderTree tree;
    tree.reset(m_root);
    qvx::FolderOpener opener(tree);
    const std::shared_ptr<const qvx::FolderHandle> handle = opener.open(0);
    ASSERT_TRUE(handle);
    const auto listAll = [](qvx::DirectoryListing& listing, qvx::DirectoryEntry& entry) {
        std::size_t count = 0;
        while (listing.next(entry))
            ++count;
        return count;
    };
    qvx::DirectoryEntry entry;
    qvx::DirectoryListing first(*handle, qvx::ListingDetail::KindsOnly);
    ASSERT_TRUE(first.next(entry));
    qvx::DirectoryListing second(*handle, qvx::ListingDetail::KindsOnly);
    EXPECT_EQ(listAll(second, entry), 8U);
    EXPECT_EQ(1 + listAll(first, entry), 8U);
    EXPECT_EQ(first.error(), 0);
    qvx::DirectoryListing third(*handle);
    EXPECT_EQ(listAll(third, entry), 8U);
}

TEST_F(ScanWalker, readerOpensOnlyFiles)
{
    for (const qvx::ReadMode mode : {qvx::ReadMode::Cached, qvx::ReadMode::Device}) {
        qvx::FileReader reader(mode);
        EXPECT_FALSE(reader.open(m_root / "sub"));
        EXPECT_FALSE(reader.open(m_root / "missing"));
        ASSERT_TRUE(reader.open(m_root / "blockplus.bin"));
        EXPECT_EQ(reader.size(), 16385);
        EXPECT_TRUE(reader.close());
    }
}

// The Windows listing's attributes as a sync client leaves them on its files, and what the scan
// does with each entry, with and without the option that reads online-only files. No file system
// here makes placeholders (Wine has no sync provider), so the values are those Windows reports.
TEST(EntryAttributes, onlineOnlyFilesAreCountedApartUnlessAskedToRead)
{
    using K = qvx::EntryKind;
    namespace a = qvx::attribute;
    constexpr std::uint32_t Archive = 0x20;
    constexpr std::uint32_t Normal = 0x80;
    constexpr std::uint32_t Sparse = 0x200;
    constexpr std::uint32_t Pinned = 0x80000;
    constexpr std::uint32_t Unpinned = 0x100000;
    struct Case
    {
        const char* what;
        std::uint32_t attributes;
        K listed;
        bool link;
        K scannedByDefault;
        K scannedWhenAsked;
    };
    const std::vector<Case> cases{
        {"plain file", Archive, K::File, false, K::File, K::File},
        {"file with no other attribute", Normal, K::File, false, K::File, K::File},
        {"symbolic link to a file", Archive | a::ReparsePoint, K::File, true, K::File, K::File},
        {"device", a::Device, K::Special, false, K::Special, K::Special},
        {"folder", a::Directory, K::Folder, false, K::Folder, K::Folder},
        {"junction", a::Directory | a::ReparsePoint, K::FolderLink, false, K::FolderLink, K::FolderLink},
        {"cloud file online only", Archive | Sparse | a::ReparsePoint | a::RecallOnDataAccess | Unpinned,
         K::OnlineOnly, false, K::OnlineOnly, K::File},
        {"cloud file recalled when opened", Archive | a::ReparsePoint | a::RecallOnOpen, K::OnlineOnly, false,
         K::OnlineOnly, K::File},
        {"archived offline file", Archive | a::Offline, K::OnlineOnly, false, K::OnlineOnly, K::File},
        {"cloud file kept on this device", Archive | a::ReparsePoint | Pinned, K::File, true, K::File,
         K::File},
        {"cloud folder", a::Directory | a::ReparsePoint | a::RecallOnOpen, K::FolderLink, false,
         K::FolderLink, K::FolderLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qvx::kindFromAttributes(c.attributes), c.listed);
        EXPECT_EQ(qvx::isFileLink(c.attributes), c.link);
        EXPECT_EQ(qvx::kindToScan(c.listed, false), c.scannedByDefault);
        EXPECT_EQ(qvx::kindToScan(c.listed, true), c.scannedWhenAsked);
    }
}

// Folders as parent and name: the same paths as joined in full, for roots with and without a
// trailing separator.
TEST(FolderTree, rebuildsPathsAsJoined)
{
    const fs::path::string_type separator(1, fs::path::preferred_separator);
    for (const fs::path& root : {fs::path("top"), fs::path("top" + fs::path(separator).string())}) {
        qvx::FolderTree tree;
        tree.reset(root);
        const std::size_t a = tree.add(0, fs::path("a").native());
        const std::size_t b = tree.add(0, fs::path("b").native());
        const std::size_t aa = tree.add(a, fs::path("aa").native());
        ASSERT_EQ(tree.size(), 4U);
        EXPECT_EQ(tree.path(0), root);
        EXPECT_EQ(tree.path(b).native(), fs::path("top" + fs::path(separator).string() + "b").native());
        EXPECT_EQ(tree.path(aa).native(),
                  fs::path("top" + fs::path(separator).string() + "a" + fs::path(separator).string() + "aa")
                      .native());
    }
}

// A deep chain costs its names and a few bytes a folder, not its full paths.
TEST(FolderTree, memoryGrowsWithTheNamesOnly)
{
    qvx::FolderTree tree;
    tree.reset("root");
    constexpr std::size_t depth = 10000;
    for (std::size_t i = 0; i < depth; ++i)
        tree.add(i, fs::path("folder").native());
    EXPECT_LT(tree.bytesHeld() / depth, 100U);
    EXPECT_EQ(tree.path(depth).native().size(),
              std::string("root").size() + depth * std::string("/folder").size());
}

// The files counted per folder, and those of one folder that a second listing no longer shows,
// whether it lists them in the same order or not.
TEST(ListedFiles, vanishedFilesAreThoseCountedAndNotSeenAgain)
{
    const auto name = [](const char* text) { return fs::path(text).native(); };
    qvx::ListedFiles files;
    files.add(0, name("a"));
    files.add(0, name("b"));
    files.add(2, name("c")); // folder 1 has none
    files.add(2, name("d"));
    files.add(2, name("e"));
    EXPECT_EQ(files.names(1).size(), 0U);
    EXPECT_EQ(files.names(7).size(), 0U);
    ASSERT_EQ(files.names(2).size(), 3U);
    EXPECT_EQ(fs::path::string_type(files.names(2)[1]), name("d"));

    // Listed again: names of files, "/name" for an entry that is no file (a folder, say), and
    // "~name" for a file not to be read (one kept online only).
    struct Case
    {
        const char* what;
        std::vector<const char*> seen;
        std::vector<const char*> vanished;
        std::vector<const char*> noFiles;
    };
    const std::vector<Case> cases{
        {"all again, in order", {"c", "d", "e"}, {}, {}},
        {"all again, another order", {"e", "c", "d"}, {}, {}},
        {"the last gone", {"c", "d"}, {"e"}, {}},
        {"the middle gone", {"c", "e"}, {"d"}, {}},
        {"one new, two gone", {"x", "d"}, {"c", "e"}, {}},
        {"none", {}, {"c", "d", "e"}, {}},
        {"folders between, in step", {"/sub", "c", "/other", "d", "e"}, {}, {}},
        {"one a folder now, in step", {"c", "/d", "e"}, {}, {"d"}},
        {"one a folder now, out of step", {"e", "/c", "d"}, {}, {"c"}},
        {"online-only files between, in step", {"~x", "c", "~y", "d", "e"}, {}, {}},
        {"one online only now, in step", {"c", "~d", "e"}, {}, {}},
        {"one online only now, out of step", {"e", "~c", "d"}, {}, {}},
        {"one online only now, another gone", {"~c", "e"}, {"d"}, {}},
    };
    const auto texts = [](const std::vector<qvx::ListedFiles::Name>& names) {
        return std::vector<fs::path::string_type>(names.begin(), names.end());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvx::VanishedFiles folder(files.names(2));
        for (const char* seen : c.seen) {
            if (seen[0] == '/')
                folder.seenOther(name(seen + 1));
            else if (seen[0] == '~')
                folder.seenUnread(name(seen + 1));
            else
                folder.seen(name(seen));
        }
        std::vector<fs::path::string_type> expected;
        for (const char* gone : c.vanished)
            expected.push_back(name(gone));
        EXPECT_EQ(texts(folder.vanished()), expected);
        expected.clear();
        for (const char* other : c.noFiles)
            expected.push_back(name(other));
        EXPECT_EQ(texts(folder.noFilesAnyMore()), expected);
    }
}

} // namespace
