// The scan's two passes on real trees: what is counted, what is read, what fails, and Stop.
#include "DirectoryListing.h"
#include "FileReader.h"
#include "ScanWalker.h"

#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <functional>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& file, std::size_t size)
{
    std::ofstream out(file, std::ios::binary);
    const std::string data(size, 'q');
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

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

std::set<fs::path> asSet(const std::vector<fs::path>& paths)
{
    return {paths.begin(), paths.end()};
}

} // namespace

class tst_ScanWalker : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    fs::path m_root;

private slots:
    // root/   a.txt(100) empty.bin(0) block.bin(16384) blockplus.bin(16385) .hidden/h.txt(10)
    //         sub/deep/d.txt(1) sub/loop -> .. (folder link) link-to-file -> a.txt
    //         dangling -> missing  mem -> /proc/self/mem (reads fail)  fifo
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = fs::path(m_dir.path().toStdString()) / "root";
        fs::create_directories(m_root / ".hidden");
        fs::create_directories(m_root / "sub" / "deep");
        writeFile(m_root / "a.txt", 100);
        writeFile(m_root / "empty.bin", 0);
        writeFile(m_root / "block.bin", 16384);
        writeFile(m_root / "blockplus.bin", 16385);
        writeFile(m_root / ".hidden" / "h.txt", 10);
        writeFile(m_root / "sub" / "deep" / "d.txt", 1);
        fs::create_directory_symlink("..", m_root / "sub" / "loop");
        fs::create_symlink("a.txt", m_root / "link-to-file");
        fs::create_symlink("missing", m_root / "dangling");
        fs::create_symlink("/proc/self/mem", m_root / "mem");
        QCOMPARE(mkfifo((m_root / "fifo").c_str(), 0600), 0);
    }

    void enumerationCountsFilesAndFoldersBreadthFirst()
    {
        qvx::ScanState state;
        RecordingObserver observer;
        state.FilesTotal = 99; // stale figures of an earlier scan are reset
        state.BytesTotal = 99;
        qvx::ScanWalker(state, observer).FoldersToSL(m_root, state.FolderList);

        QCOMPARE(state.FolderList.size(), std::size_t(4));
        QCOMPARE(state.FolderList[0], m_root); // the root as given, first
        QCOMPARE(asSet({state.FolderList[1], state.FolderList[2]}),
                 asSet({m_root / ".hidden", m_root / "sub"})); // level 1 in listing order
        QCOMPARE(state.FolderList[3], m_root / "sub" / "deep");
        QCOMPARE(observer.queued,
                 std::vector<fs::path>(state.FolderList.begin() + 1, state.FolderList.end()));

        // Files: the regular ones, the link to a file (its target's size), the dangling link
        // and the link to /proc/self/mem; never the FIFO nor the folder link.
        QCOMPARE(state.FilesTotal, 9);
        QCOMPARE(state.BytesTotal, qint64(100 + 0 + 16384 + 16385 + 10 + 1 + 100));
        // One pump per entry, "." and ".." included: 12 in root, 3, 4 and 3 below.
        QCOMPARE(observer.pumps, 22);
        QCOMPARE(state.FilesProcessed, 0);
        QCOMPARE(observer.started.size(), std::size_t(0));
    }

    void readingPassReadsEveryFileAndRecordsFailures()
    {
        qvx::ScanState state;
        RecordingObserver observer;
        qvx::ScanWalker walker(state, observer);
        walker.FoldersToSL(m_root, state.FolderList);
        observer = RecordingObserver();
        QVERIFY(walker.ReadingPass());

        const std::set<fs::path> files{
            m_root / "a.txt",         m_root / "empty.bin",         m_root / "block.bin",
            m_root / "blockplus.bin", m_root / "link-to-file",      m_root / "dangling",
            m_root / "mem",           m_root / ".hidden" / "h.txt", m_root / "sub" / "deep" / "d.txt"};
        QCOMPARE(asSet(observer.started), files);
        QCOMPARE(observer.started.size(), files.size());
        // The dangling link fails to open (not processed); /proc/self/mem opens, then its read fails.
        QCOMPARE(asSet(observer.failed), asSet({m_root / "dangling", m_root / "mem"}));
        QCOMPARE(state.FailureCount, 2);
        QCOMPARE(state.FilesProcessed, 8);
        QCOMPARE(observer.processed, 8);
        QCOMPARE(state.BytesProcessed, state.BytesTotal);
        QVERIFY(!state.StopRequested);
    }

    void readsInBlocksOfFixedSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("reads");
        QTest::addColumn<int>("gaugeRefreshes");
        QTest::newRow("empty: one read, no gauge refresh") << 0 << 1 << 0;
        QTest::newRow("one byte") << 1 << 1 << 1;
        QTest::newRow("16384: full block then 0 bytes") << 16384 << 2 << 2;
        QTest::newRow("16385: full block then 1 byte") << 16385 << 2 << 2;
        QTest::newRow("three blocks and a bit") << 3 * 16384 + 7 << 4 << 4;
    }
    void readsInBlocksOfFixedSize()
    {
        QFETCH(int, size);
        QFETCH(int, reads);
        QFETCH(int, gaugeRefreshes);
        const fs::path file = fs::path(m_dir.path().toStdString()) / "sized.bin";
        writeFile(file, static_cast<std::size_t>(size));

        qvx::ScanState state;
        RecordingObserver observer;
        qvx::ScanWalker(state, observer).ReadAFile(file);
        QCOMPARE(observer.pumps, reads);
        QCOMPARE(observer.progress, gaugeRefreshes);
        QCOMPARE(state.BytesProcessed, qint64(size));
        QCOMPARE(state.FilesProcessed, 1);
        QCOMPARE(state.FailureCount, 0);
    }

    void stopDuringEnumerationEndsAtOnce()
    {
        qvx::ScanState state;
        RecordingObserver observer;
        observer.onPump = [&] { state.StopRequested = true; };
        qvx::ScanWalker(state, observer).FoldersToSL(m_root, state.FolderList);
        QCOMPARE(observer.pumps, 1); // tested right after the first entry
        QCOMPARE(state.FolderList, std::vector<fs::path>{m_root});
        QVERIFY(state.FilesTotal <= 1);
    }

    void stopDuringReadingEndsAfterCurrentBlock()
    {
        const fs::path tree = fs::path(m_dir.path().toStdString()) / "stop";
        fs::create_directories(tree);
        writeFile(tree / "one.bin", 3 * 16384);
        writeFile(tree / "two.bin", 3 * 16384);

        qvx::ScanState state;
        RecordingObserver observer;
        qvx::ScanWalker walker(state, observer);
        walker.FoldersToSL(tree, state.FolderList);
        observer.onPump = [&] { state.StopRequested = true; };
        QVERIFY(!walker.ReadingPass());
        QCOMPARE(state.BytesProcessed, qint64(16384));
        QCOMPARE(state.FilesProcessed, 1); // closed after its block, counted, and no next file
        QCOMPARE(observer.started.size(), std::size_t(1));
        QCOMPARE(state.FailureCount, 0);
    }

    void foldersThatVanishAddNothing()
    {
        const fs::path tree = fs::path(m_dir.path().toStdString()) / "vanish";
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
        QCOMPARE(state.FolderList.size(), std::size_t(4)); // a folder that cannot be listed still counts
        QCOMPARE(state.FilesTotal, 2);
        QCOMPARE(state.BytesTotal, qint64(16));

        fs::remove_all(tree / "gone-between-passes");
        QVERIFY(walker.ReadingPass());
        QCOMPARE(observer.started, std::vector<fs::path>{tree / "keep" / "k.txt"});
        QCOMPARE(state.FilesProcessed, 1);
        QCOMPARE(state.FailureCount, 0);
    }

    void rootThatCannotBeListedGivesNothing()
    {
        const fs::path missing = fs::path(m_dir.path().toStdString()) / "no-such-folder";
        qvx::ScanState state;
        RecordingObserver observer;
        qvx::ScanWalker walker(state, observer);
        walker.FoldersToSL(missing, state.FolderList);
        QCOMPARE(state.FolderList, std::vector<fs::path>{missing});
        QCOMPARE(state.FilesTotal, 0);
        QVERIFY(walker.ReadingPass());
        QCOMPARE(state.FailureCount, 0);
        QCOMPARE(observer.pumps, 0);
    }

    void listingClassifiesEntries()
    {
        std::map<std::string, std::pair<qvx::EntryKind, qint64>> seen;
        qvx::DirectoryListing listing(m_root);
        QVERIFY(listing.isOpen());
        qvx::DirectoryEntry entry;
        while (listing.next(entry))
            seen[entry.name] = {entry.kind, entry.size};
        using K = qvx::EntryKind;
        QCOMPARE(seen.size(), std::size_t(12));
        QCOMPARE(seen["."].first, K::Dots);
        QCOMPARE(seen[".."].first, K::Dots);
        QCOMPARE(seen["sub"].first, K::Folder);
        QCOMPARE(seen[".hidden"].first, K::Folder);
        QCOMPARE(seen["fifo"].first, K::Special);
        QCOMPARE(seen["link-to-file"], std::make_pair(K::File, qint64(100)));
        QCOMPARE(seen["dangling"], std::make_pair(K::File, qint64(0)));
        QCOMPARE(seen["blockplus.bin"], std::make_pair(K::File, qint64(16385)));

        // Without sizes (the reading pass) every entry still gets the same kind.
        qvx::DirectoryListing kindsOnly(m_root, qvx::ListingDetail::KindsOnly);
        std::size_t listed = 0;
        while (kindsOnly.next(entry)) {
            ++listed;
            QCOMPARE(entry.kind, seen[entry.name].first);
        }
        QCOMPARE(listed, seen.size());

        qvx::DirectoryListing sub(m_root / "sub");
        std::map<std::string, qvx::EntryKind> subKinds;
        while (sub.next(entry))
            subKinds[entry.name] = entry.kind;
        QCOMPARE(subKinds["loop"], K::FolderLink);

        QVERIFY(!qvx::DirectoryListing(m_root / "a.txt").isOpen());
    }

    void readerNeverOpensFifosOrFolders()
    {
        qvx::FileReader reader;
        QVERIFY(!reader.open(m_root / "fifo")); // would block forever without O_NONBLOCK
        QVERIFY(!reader.open(m_root / "sub"));
        QVERIFY(!reader.open(m_root / "dangling"));
        QVERIFY(reader.open(m_root / "blockplus.bin"));
        QCOMPARE(reader.size(), qint64(16385));
        std::array<std::byte, qvx::BlockSize> block;
        QCOMPARE(reader.read(block), qint64(16384));
        QCOMPARE(reader.read(block), qint64(1));
        QCOMPARE(reader.read(block), qint64(0));
        QVERIFY(reader.close());
        QVERIFY(reader.open(m_root / "mem"));
        QCOMPARE(reader.read(block), qint64(-1));
    }
};

QTEST_GUILESS_MAIN(tst_ScanWalker)
#include "tst_ScanWalker.moc"
