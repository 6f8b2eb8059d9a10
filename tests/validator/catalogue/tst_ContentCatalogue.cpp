// The catalogue of file contents, on real trees: what a scan with it reports and records, and how its
// database stands up to a second scan, damage, a kill -9 and non-UTF-8 names; its checksum list is
// checked by Debian's xxhsum.
// Covers validator/catalogue/ContentCatalogue.cpp, CatalogueStore.cpp, KnownRecords.cpp and HashExport.cpp;
// validator/core/ContentFeeder.cpp has no test of its own and is covered through tst_ScanDeviceErrors's scans
// past the cache, and through these where the test folder allows reading past the cache.
#include "tests/support/ScratchFolder.h"
#include "tests/validator/core/ScanTestTree.h"
#include "validator/catalogue/ContentCatalogue.h"
#include "validator/catalogue/HashExport.h"
#include "validator/catalogue/KnownRecords.h"
#include "validator/cli/ConsoleFigures.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <xxhash.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using qvx::CatalogueFigures;
using qvx::CatalogueRecord;
using qvx::FindingReason;

void writeText(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Changes one byte in place and puts the modification time back to the nanosecond, as bit rot or a
// faulty copy would leave the file.
#ifdef _WIN32
// The scan reads modification times to the 100 ns that Windows keeps, but std::filesystem here sets them
// to the second only: the file's own time is put back through its handle.
class WriteTimeKept
{
public:
    explicit WriteTimeKept(const fs::path& file)
        : m_handle(CreateFileW(file.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr))
    {
        m_kept = m_handle != INVALID_HANDLE_VALUE && GetFileTime(m_handle, nullptr, nullptr, &m_written);
    }
    ~WriteTimeKept()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    WriteTimeKept(const WriteTimeKept&) = delete;
    WriteTimeKept& operator=(const WriteTimeKept&) = delete;

    bool restore() const { return m_kept && SetFileTime(m_handle, nullptr, nullptr, &m_written); }

private:
    HANDLE m_handle;
    FILETIME m_written{};
    bool m_kept = false;
};
#endif

void flipByteKeepingTime(const fs::path& file, std::streamoff offset)
{
#ifdef _WIN32
    const WriteTimeKept kept(file);
#endif
    const fs::file_time_type modified = fs::last_write_time(file);
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekg(offset);
    const char old = static_cast<char>(io.get());
    io.seekp(offset);
    io.put(static_cast<char>(old ^ 0x01));
    io.close();
#ifdef _WIN32
    ASSERT_TRUE(kept.restore());
#else
    fs::last_write_time(file, modified);
#endif
    ASSERT_EQ(fs::last_write_time(file), modified);
}

struct CatalogueScan
{
    scan_test::ScanResult result;
    CatalogueFigures figures;
    std::vector<std::string> gone;
    std::vector<std::string> notes;
    std::vector<qvx::ScanNote::Level> levels; // of the notes
    bool dropped = false;                     // the scan went on without the catalogue
    bool opened = false;
    std::string summary;
    bool firstScan = false;
};

// A whole scan of root with the catalogue in database (verifyOnly: comparing only), opened by the scan
// as the front ends have it do, its notes taken from the scan's updates.
CatalogueScan scanWith(const fs::path& root, const fs::path& database, bool verifyOnly = false,
                       const std::function<void(qvx::ScanEngine&, const qvx::ScanUpdate&)>& onUpdate = {},
                       bool required = false, const qvx::ScrubPlan& plan = {})
{
    CatalogueScan scan;
    const auto catalogue = std::make_shared<qvx::ContentCatalogue>(root, database, verifyOnly);
    catalogue->setPlan(plan);
    qvx::ScanSettings settings;
    settings.deviceReads = false;
    settings.readers = 4;
    settings.contentCheck = catalogue;
    settings.contentCheckRequired = required;
    scan.result =
        scan_test::runScan(root, settings, [&](qvx::ScanEngine& engine, const qvx::ScanUpdate& update) {
            for (const qvx::ScanNote& note : update.notes) {
                scan.notes.push_back(note.text);
                scan.levels.push_back(note.level);
            }
            scan.dropped = scan.dropped || update.contentCheckDropped;
            if (onUpdate)
                onUpdate(engine, update);
        });
    catalogue->release();
    scan.opened = catalogue->opened();
    scan.firstScan = catalogue->firstScan();
    scan.figures = catalogue->figures();
    scan.gone = catalogue->gonePaths();
    scan.summary = qvx::CatalogueSummary(*catalogue);
    return scan;
}

// The scan read every file without the catalogue, which said why it could not be used.
void expectReadWithoutCatalogue(const CatalogueScan& scan, const std::string& why)
{
    EXPECT_EQ(scan.result.end, qvx::ScanEnd::Completed);
    EXPECT_EQ(scan.result.figures.FilesProcessed, scan.result.figures.FilesTotal);
    EXPECT_TRUE(scan.result.findings.empty());
    EXPECT_TRUE(scan.dropped);
    EXPECT_FALSE(scan.opened);
    ASSERT_EQ(scan.notes.size(), 1u);
    EXPECT_EQ(scan.levels[0], qvx::ScanNote::Level::Warning);
    EXPECT_NE(scan.notes[0].find(why), std::string::npos) << scan.notes[0];
}

std::map<std::string, CatalogueRecord> records(const fs::path& root, const fs::path& database)
{
    std::map<std::string, CatalogueRecord> all;
    qvx::OpenCatalogueToRead(root, database)->forEach([&all](const CatalogueRecord& record) {
        all.emplace(record.path, record);
    });
    return all;
}

qvx::ContentHash hashOf(const std::string& bytes)
{
    const XXH128_hash_t digest = XXH3_128bits(bytes.data(), bytes.size());
    return {.low = digest.low64, .high = digest.high64};
}

#ifndef _WIN32
// Runs a command line in the shell; its exit status and what it wrote (both streams).
std::pair<int, std::string> shell(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return {-1, output};
    char buffer[4096];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, count);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string quoted(const fs::path& path)
{
    std::string text = "'";
    for (const char c : path.native())
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}
#endif

class ContentCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_root / "sub");
        writeText(m_root / "a.txt", std::string(5000, 'a'));
        writeText(m_root / "b.bin", std::string(3 * 1024 * 1024 + 7, 'b')); // several blocks
        writeText(m_root / "empty", "");
        writeText(m_root / "sub" / "c.txt", "the third file");
        fs::create_directories(m_database.parent_path());
    }

    qvx::test::ScratchFolder m_scratch;
    const fs::path m_root = m_scratch.path() / "tree";
    const fs::path m_database = m_scratch.path() / "elsewhere" / "catalogue.sqlite";
};

TEST_F(ContentCatalogueTest, FirstScanOnlyRecordsAndTheNextVerifiesEveryFile)
{
    const CatalogueScan first = scanWith(m_root, m_database);
    EXPECT_TRUE(first.firstScan);
    ASSERT_EQ(first.notes.size(), 1u);
    EXPECT_NE(first.notes[0].find("only recorded"), std::string::npos) << first.notes[0];
    EXPECT_EQ(first.levels[0], qvx::ScanNote::Level::Info);
    EXPECT_FALSE(first.dropped);
    EXPECT_EQ(first.figures.added, 4);
    EXPECT_TRUE(first.result.failures.empty());

    const auto recorded = records(m_root, m_database);
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded.at("sub/c.txt").hash, hashOf("the third file"));
    EXPECT_EQ(recorded.at("b.bin").hash, hashOf(std::string(3 * 1024 * 1024 + 7, 'b')));
    EXPECT_EQ(recorded.at("b.bin").size, 3 * 1024 * 1024 + 7);
    EXPECT_EQ(recorded.at("empty").hash, hashOf(""));

    const CatalogueScan second = scanWith(m_root, m_database);
    EXPECT_FALSE(second.firstScan);
    EXPECT_TRUE(second.notes.empty());
    EXPECT_EQ(second.figures.verified, 4);
    EXPECT_EQ(second.figures.added + second.figures.changed + second.figures.rerecorded + second.figures.gone,
              0);
    EXPECT_TRUE(second.result.findings.empty());
}

TEST_F(ContentCatalogueTest, ExactlyTheFileChangedWithoutAModificationIsReportedUntilRestored)
{
    scanWith(m_root, m_database);
    const auto before = records(m_root, m_database);
    flipByteKeepingTime(m_root / "b.bin", 2 * 1024 * 1024 + 3); // in the third block

    for (int repeat = 0; repeat < 2; ++repeat) { // the old record stays, so it is reported again
        const CatalogueScan scan = scanWith(m_root, m_database);
        ASSERT_EQ(scan.result.findings.size(), 1u);
        const qvx::ScanFinding& finding = scan.result.findings[0];
        EXPECT_EQ(finding.path, m_root / "b.bin");
        EXPECT_EQ(finding.reason, FindingReason::ContentChanged);
        EXPECT_EQ(finding.kind(), qvx::FindingKind::Failure);
        EXPECT_EQ(finding.verifiedAt, before.at("b.bin").verifiedAt);
        EXPECT_EQ(scan.result.figures.FailureCount, 1);
        EXPECT_EQ(scan.figures.changed, 1);
        EXPECT_EQ(scan.figures.verified, 3);
        EXPECT_EQ(records(m_root, m_database).at("b.bin").hash, before.at("b.bin").hash);
    }

    flipByteKeepingTime(m_root / "b.bin", 2 * 1024 * 1024 + 3);
    const CatalogueScan restored = scanWith(m_root, m_database);
    EXPECT_TRUE(restored.result.findings.empty());
    EXPECT_EQ(restored.figures.verified, 4);
}

#ifndef _WIN32
// A content change is told apart by the file's status change time, which no program can set back: a
// write whose modification time was put back (touch -r, an archive tool keeping dates) moves it past the
// content's last verification, silent corruption leaves it before. The record's verification is put
// on either side of the file's status change.
TEST_F(ContentCatalogueTest, AChangeWithItsTimeSetBackIsToldFromSilentCorruption)
{
    scanWith(m_root, m_database);
    flipByteKeepingTime(m_root / "a.txt", 0);
    struct stat info
    {
    };
    ASSERT_EQ(stat((m_root / "a.txt").c_str(), &info), 0);
    struct Case
    {
        std::int64_t verifiedAfterChange; // seconds
        bool timeSetBack;
        const char* text;
    };
    for (const Case& c : {Case{-100, true, "; its modification time was set back"},
                          Case{100, false, " though the file was not modified"}}) {
        SCOPED_TRACE(c.text);
        CatalogueRecord record = records(m_root, m_database).at("a.txt");
        record.verifiedAt = info.st_ctim.tv_sec + c.verifiedAfterChange;
        qvx::CatalogueStore(m_database, qvx::CataloguePathBytes(qvx::CatalogueFolder(m_root)),
                            qvx::CatalogueStore::Access::ReadWrite)
            .write({record});
        const CatalogueScan scan = scanWith(m_root, m_database);
        ASSERT_EQ(scan.result.findings.size(), 1u);
        const qvx::ScanFinding& finding = scan.result.findings[0];
        EXPECT_EQ(finding.reason, FindingReason::ContentChanged);
        EXPECT_EQ(finding.timeSetBack, c.timeSetBack);
        EXPECT_NE(qvx::findingText(finding).find(c.text), std::string::npos) << qvx::findingText(finding);
    }
}

// Read past the cache, as qvx-cli reads, a file of several blocks is hashed while its next block is
// read: what is recorded is the hash of its bytes in order, the same as a scan through the cache
// finds, and a byte flipped in a later block is reported.
TEST_F(ContentCatalogueTest, AFileReadPastTheCacheIsRecordedAndComparedAsThroughIt)
{
    std::string varied(5 * 1024 * 1024 + 321, '\0');
    std::mt19937 random(13);
    for (char& byte : varied)
        byte = static_cast<char>(random());
    writeText(m_root / "b.bin", varied);
    const std::string cli = std::string(QVX_CLI_PROGRAM) + " --quiet --remember --catalogue " +
                            quoted(m_database) + " " + quoted(m_root);
    const auto [first, firstOutput] = shell(cli);
    ASSERT_EQ(first, 0) << firstOutput;
    EXPECT_EQ(records(m_root, m_database).at("b.bin").hash, hashOf(varied));
    EXPECT_EQ(scanWith(m_root, m_database).figures.verified, 4);

    flipByteKeepingTime(m_root / "b.bin", 4 * 1024 * 1024 + 5); // in the fifth block
    const auto [changed, changedOutput] = shell(cli);
    EXPECT_EQ(changed, 1) << changedOutput;
    EXPECT_NE(changedOutput.find("b.bin"), std::string::npos) << changedOutput;
}
#endif

// Moves the last verification of the records at paths back by seconds, as time passing would.
void verifiedEarlier(const fs::path& root, const fs::path& database, const std::vector<std::string>& paths,
                     std::int64_t seconds)
{
    const auto recorded = records(root, database);
    std::vector<CatalogueRecord> older;
    for (const std::string& path : paths) {
        older.push_back(recorded.at(path));
        older.back().verifiedAt -= seconds;
    }
    qvx::CatalogueStore(database, qvx::CataloguePathBytes(qvx::CatalogueFolder(root)),
                        qvx::CatalogueStore::Access::ReadWrite)
        .write(older);
}

// Every verification is recorded with its time, also one earlier the same day: a scan that reads a
// part of the tree chooses the files by it.
TEST_F(ContentCatalogueTest, EveryVerificationIsRecordedWithItsTime)
{
    scanWith(m_root, m_database);
    const std::int64_t firstVerified = records(m_root, m_database).at("a.txt").verifiedAt;
    verifiedEarlier(m_root, m_database, {"a.txt"}, 3 * 24 * 60 * 60);
    verifiedEarlier(m_root, m_database, {"b.bin", "empty"}, 60);
    scanWith(m_root, m_database);
    for (const auto& [path, record] : records(m_root, m_database))
        EXPECT_GE(record.verifiedAt, firstVerified) << path;
}

TEST_F(ContentCatalogueTest, ModifiedFilesAreRecordedAgainWithoutAFailure)
{
    scanWith(m_root, m_database);
    // Same size with a new time, and a new size with the old time: either one says "modified".
    const fs::file_time_type oldTime = fs::last_write_time(m_root / "sub" / "c.txt");
    writeText(m_root / "a.txt", std::string(5000, 'z'));
    fs::last_write_time(m_root / "a.txt", oldTime + std::chrono::seconds(5));
    writeText(m_root / "sub" / "c.txt", "the third file, longer");
    fs::last_write_time(m_root / "sub" / "c.txt", oldTime);

    const CatalogueScan scan = scanWith(m_root, m_database);
    EXPECT_TRUE(scan.result.findings.empty());
    EXPECT_EQ(scan.figures.rerecorded, 2);
    EXPECT_EQ(scan.figures.verified, 2);
    const auto recorded = records(m_root, m_database);
    EXPECT_EQ(recorded.at("a.txt").hash, hashOf(std::string(5000, 'z')));
    EXPECT_EQ(recorded.at("sub/c.txt").hash, hashOf("the third file, longer"));
    EXPECT_EQ(recorded.at("sub/c.txt").size, 22);

    EXPECT_EQ(scanWith(m_root, m_database).figures.verified, 4);
}

TEST_F(ContentCatalogueTest, GoneFilesAreCountedAndListedNewOnesRecordedButAStoppedScanCallsNothingGone)
{
    scanWith(m_root, m_database);
    fs::remove(m_root / "sub" / "c.txt");
    writeText(m_root / "new.txt", "new");

    // Stopped as soon as reading starts: nothing may be called gone on so little. The stop is asked
    // for by a poll of the scan, so the tree gets enough files that the readers cannot have read them
    // all before it comes, however busy the machine.
    fs::create_directories(m_root / "bulk");
    for (int i = 0; i < 2000; ++i)
        writeText(m_root / "bulk" / ("f" + std::to_string(i) + ".txt"), std::string(4096, 'x'));
    const CatalogueScan stopped =
        scanWith(m_root, m_database, false, [](qvx::ScanEngine& engine, const qvx::ScanUpdate& update) {
            if (update.readingStarted)
                engine.requestStop();
        });
    ASSERT_EQ(stopped.result.end, qvx::ScanEnd::Stopped);
    EXPECT_EQ(stopped.figures.gone, 0);
    EXPECT_NE(stopped.summary.find("gone files not counted"), std::string::npos) << stopped.summary;
    EXPECT_TRUE(qvx::GoneRecords(*qvx::OpenCatalogueToRead(m_root, m_database)).empty());

    const CatalogueScan scan = scanWith(m_root, m_database);
    EXPECT_TRUE(scan.result.findings.empty());
    EXPECT_EQ(scan.figures.gone, 1);
    EXPECT_NE(scan.summary.find(", 1 gone."), std::string::npos) << scan.summary;
    EXPECT_EQ(scan.gone, std::vector<std::string>{"sub/c.txt"});
    EXPECT_EQ(qvx::GoneRecords(*qvx::OpenCatalogueToRead(m_root, m_database)),
              std::vector<std::string>{"sub/c.txt"});
    EXPECT_EQ(records(m_root, m_database).at("new.txt").hash, hashOf("new"));

    // Back again: no longer gone.
    writeText(m_root / "sub" / "c.txt", "the third file");
    const CatalogueScan back = scanWith(m_root, m_database);
    EXPECT_EQ(back.figures.gone, 0);
    EXPECT_TRUE(qvx::GoneRecords(*qvx::OpenCatalogueToRead(m_root, m_database)).empty());
}

TEST_F(ContentCatalogueTest, VerifyOnlyComparesAndWritesNothing)
{
    // Nothing to compare with.
    expectReadWithoutCatalogue(scanWith(m_root, m_database, true), "Nothing is remembered of this folder");
    EXPECT_FALSE(fs::exists(m_database));

    scanWith(m_root, m_database);
    const auto before = records(m_root, m_database);
    flipByteKeepingTime(m_root / "a.txt", 10);
    writeText(m_root / "sub" / "c.txt", "modified");
    writeText(m_root / "new.txt", "new");
    fs::remove(m_root / "empty");

    const CatalogueScan scan = scanWith(m_root, m_database, true);
    ASSERT_EQ(scan.result.findings.size(), 1u);
    EXPECT_EQ(scan.result.findings[0].path, m_root / "a.txt");
    EXPECT_EQ(scan.figures.rerecorded, 1);
    EXPECT_EQ(scan.figures.added, 1);
    EXPECT_EQ(scan.figures.gone, 1);

    const auto after = records(m_root, m_database);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [path, record] : before) {
        EXPECT_EQ(after.at(path).hash, record.hash) << path;
        EXPECT_EQ(after.at(path).verifiedAt, record.verifiedAt) << path;
        EXPECT_EQ(after.at(path).goneSince, 0) << path;
    }
}

// A read that fails or is cut short says nothing about the content, so the good record stays.
TEST_F(ContentCatalogueTest, AReadThatIsNotWholeKeepsTheRecord)
{
    scanWith(m_root, m_database);
    const auto before = records(m_root, m_database);
    std::vector<std::string> notes;
    const auto catalogue = qvx::OpenContentCatalogue(m_root, m_database, false, notes);
    {
        const auto reader = catalogue->newReader();
        const fs::path file = m_root / "a.txt";
        reader->begin(file, {.size = before.at("a.txt").size, .modifiedNs = before.at("a.txt").modifiedNs});
        const std::string partial(100, 'x');
        reader->add(std::as_bytes(std::span(partial)));
        EXPECT_FALSE(reader->end(false).has_value());
        reader->notOpened(m_root / "sub" / "c.txt");
    }
    catalogue->scanEnded(true);
    catalogue->release();
    EXPECT_EQ(catalogue->figures().kept, 1);
    // Unseen in this "scan": b.bin and empty; a.txt and c.txt were met, though not read whole.
    EXPECT_EQ(catalogue->gonePaths(), (std::vector<std::string>{"b.bin", "empty"}));
    EXPECT_EQ(records(m_root, m_database).at("a.txt").hash, before.at("a.txt").hash);
}

// Linux names are bytes, kept as they are; Windows names are UTF-16, kept as UTF-8 (what the checksum
// list gives xxhsum), '/' between folders.
TEST_F(ContentCatalogueTest, NamesAreStoredAsTheirBytesOnLinuxAndAsUtf8OnWindows)
{
#ifdef _WIN32
    const fs::path name = fs::path(u8"sub") / u8"caf\u00e9 \u65e5\u672c \U0001F600.bin";
    const std::string stored = "sub/caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80.bin";
#else
    const fs::path name = "caf\xe9-\xff\xfe.bin"; // Latin-1 and bytes no encoding gives
    const std::string stored = name.native();
#endif
    writeText(m_root / name, "bytes");
    const CatalogueScan first = scanWith(m_root, m_database);
    EXPECT_EQ(first.figures.added, 5);
    const auto recorded = records(m_root, m_database);
    ASSERT_EQ(recorded.count(stored), 1u);
    EXPECT_EQ(recorded.at(stored).hash, hashOf("bytes"));
    EXPECT_EQ(qvx::HashListLine(recorded.at(stored)).substr(34), stored + "\n");
    EXPECT_EQ((m_root / qvx::PathFromCatalogueBytes(stored)).native(), (m_root / name).native());

    flipByteKeepingTime(m_root / name, 0);
    const CatalogueScan second = scanWith(m_root, m_database);
    ASSERT_EQ(second.result.findings.size(), 1u);
    EXPECT_EQ(second.result.findings[0].path.native(), (m_root / name).native());
    EXPECT_EQ(second.figures.added, 0);
}

TEST_F(ContentCatalogueTest, ASecondUserOfTheSameCatalogueIsRefusedWhileTheFirstHoldsIt)
{
    scanWith(m_root, m_database);
    std::vector<std::string> notes;
    {
        const auto holder = qvx::OpenContentCatalogue(m_root, m_database, false, notes);
        for (const bool verifyOnly : {false, true}) {
            try {
                qvx::OpenContentCatalogue(m_root, m_database, verifyOnly, notes);
                ADD_FAILURE() << "a second catalogue was opened";
            } catch (const qvx::CatalogueError& error) {
                EXPECT_NE(std::string(error.what()).find("in use by another scan"), std::string::npos)
                    << error.what();
            }
        }
        // Another scan in this process reads without it and says why; one that needs it (as qvx-cli
        // does) ends before it reads anything.
        expectReadWithoutCatalogue(scanWith(m_root, m_database), "in use by another scan");
        const CatalogueScan required = scanWith(m_root, m_database, false, {}, true);
        EXPECT_EQ(required.result.end, qvx::ScanEnd::StoppedCounting);
        EXPECT_EQ(required.result.figures.FilesProcessed, 0);
        EXPECT_TRUE(required.dropped);
        ASSERT_EQ(required.notes.size(), 1u);
        EXPECT_NE(required.notes[0].find("in use by another scan"), std::string::npos) << required.notes[0];
#ifndef _WIN32
        // Another process: qvx-cli is refused with the reason and a usage status.
        const auto [status, output] =
            shell(std::string(QVX_CLI_PROGRAM) + " --quiet --remember --catalogue " + quoted(m_database) +
                  " " + quoted(m_root));
        EXPECT_EQ(status, 2) << output;
        EXPECT_NE(output.find("in use by another scan"), std::string::npos) << output;
#endif
    }
    EXPECT_EQ(scanWith(m_root, m_database).figures.verified, 4); // free again once the first has ended
}

// Opening a large catalogue (its check of every page, then the loading) gives up when the scan is
// stopped, reports no fault, and lets go of the database.
TEST_F(ContentCatalogueTest, AStopWhileTheRecordsLoadEndsTheLoadingAndReleasesTheCatalogue)
{
    {
        qvx::CatalogueStore store(m_database, qvx::CataloguePathBytes(qvx::CatalogueFolder(m_root)),
                                  qvx::CatalogueStore::Access::ReadWrite);
        std::vector<CatalogueRecord> many(20000);
        for (std::size_t i = 0; i < many.size(); ++i)
            many[i].path = "folder/file " + std::to_string(i);
        store.write(many);
    }
    qvx::ContentCatalogue catalogue(m_root, m_database, false);
    const std::atomic<bool> stop{true};
    const qvx::ContentCheckStart start = catalogue.open(stop);
    EXPECT_FALSE(start.usable);
    EXPECT_TRUE(start.notes.empty()); // a stop is no fault to report
    EXPECT_FALSE(catalogue.opened());
    EXPECT_TRUE(catalogue.openError().empty());

    std::vector<std::string> notes;
    EXPECT_TRUE(qvx::OpenContentCatalogue(m_root, m_database, false, notes)->opened()); // free again
}

TEST_F(ContentCatalogueTest, ADamagedCatalogueIsMovedAsideAndReported)
{
    scanWith(m_root, m_database);
    const std::string good = readText(m_database);
    ASSERT_GT(good.size(), 4096u);
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    std::string scribbled = good;
    std::fill(scribbled.begin() + 4096, scribbled.end(), '\x5a'); // the header kept, every page after it lost
    const std::vector<Case> cases{
        {"not a database", "These are not the bytes of a database at all, but a page of text.\n"},
        {"truncated header", good.substr(0, 50)},
        {"pages overwritten", scribbled},
    };
    for (const Case& damage : cases) {
        SCOPED_TRACE(damage.name);
        for (const auto& entry : fs::directory_iterator(m_database.parent_path()))
            fs::remove(entry.path());
        writeText(m_database, damage.bytes);

        // Comparing only, it is reported and left where it is.
        expectReadWithoutCatalogue(scanWith(m_root, m_database, true), "is damaged");
        EXPECT_EQ(readText(m_database), damage.bytes);

        const CatalogueScan scan = scanWith(m_root, m_database);
        ASSERT_EQ(scan.notes.size(), 2u); // and that it only records
        EXPECT_EQ(scan.levels[0], qvx::ScanNote::Level::Warning);
        EXPECT_NE(scan.notes[0].find("damaged"), std::string::npos) << scan.notes[0];
        EXPECT_FALSE(scan.dropped);
        EXPECT_TRUE(scan.firstScan);
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(m_database.parent_path()))
            if (entry.path().filename().string().starts_with("catalogue.sqlite.damaged-"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readText(aside[0]), damage.bytes);
        EXPECT_NE(scan.notes[0].find(aside[0].filename().string()), std::string::npos);
        EXPECT_EQ(records(m_root, m_database).size(), 4u);
    }
}

// Damage found while a scan writes (a disk failing under the catalogue, say) is an error told like
// any other, as damage found on opening is; before, it left the writer's thread by a way nobody
// caught, and the program ended.
TEST_F(ContentCatalogueTest, DamageFoundWhileWritingIsAnError)
{
    const auto open = [this] {
        return qvx::CatalogueStore(m_database, qvx::CataloguePathBytes(qvx::CatalogueFolder(m_root)),
                                   qvx::CatalogueStore::Access::ReadWrite);
    };
    // More records than the store keeps in memory, so that writing reads pages from the file.
    std::vector<CatalogueRecord> many(100000);
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i].path = "folder/file-" + std::to_string(i * 7919 % many.size());
        many[i].size = static_cast<std::int64_t>(i);
        many[i].verifiedAt = 1'700'000'000;
    }
    open().write(many);
    qvx::CatalogueStore store = open(); // found sound
    {
        std::fstream file(m_database, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(0, std::ios::end);
        const std::streamoff size = file.tellp();
        ASSERT_GT(size, 4 * 1024 * 1024);
        file.seekp(4096);
        file << std::string(static_cast<std::size_t>(size) - 4096, '\x5a'); // the header kept
    }
    for (CatalogueRecord& record : many)
        record.verifiedAt += 60;
    try {
        store.write(many);
        FAIL() << "the damage was not found";
    } catch (const qvx::CatalogueError& error) {
        EXPECT_NE(std::string(error.what()).find("is damaged"), std::string::npos) << error.what();
    }
}

TEST_F(ContentCatalogueTest, SomeOtherProgramsDatabaseIsNeitherUsedNorMoved)
{
#ifdef _WIN32
    GTEST_SKIP() << "made with Debian's sqlite3 shell, run through a POSIX shell";
#else
    const fs::path other = m_scratch.path() / "other.sqlite";
    const auto [status, output] = shell("sqlite3 " + quoted(other) + " 'CREATE TABLE notes(t TEXT)'");
    if (status != 0)
        GTEST_SKIP() << "sqlite3 is not installed: " << output;
    const std::string bytes = readText(other);
    std::vector<std::string> notes;
    EXPECT_THROW(qvx::OpenContentCatalogue(m_root, other, false, notes), qvx::CatalogueError);
    EXPECT_EQ(readText(other), bytes);
    // Nothing beside the tree, the catalogue's folder and the other database.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_scratch.path()), fs::directory_iterator()), 3);
#endif
}

TEST_F(ContentCatalogueTest, TheChecksumListIsCheckedByXxhsum)
{
#ifdef _WIN32
    GTEST_SKIP() << "Debian's xxhsum, run through a POSIX shell";
#else
    if (shell("xxhsum --version").first != 0)
        GTEST_SKIP() << "xxhsum (Debian's xxhash) is not installed";
    writeText(m_root / "with space.txt", "spaced");
    writeText(m_root / "caf\xe9.txt", "latin-1");
    writeText(m_root / "line\nend.txt", "cannot be listed");
    scanWith(m_root, m_database);
    const fs::path list = m_scratch.path() / "sums.xxh128";
    const qvx::HashExportResult written =
        qvx::ExportHashList(*qvx::OpenCatalogueToRead(m_root, m_database), list);
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(written.written, 6);
    EXPECT_EQ(written.skipped, 1);

    const std::string check = "cd " + quoted(m_root) + " && xxhsum -c " + quoted(list);
    const auto [good, goodOutput] = shell(check);
    EXPECT_EQ(good, 0) << goodOutput;
    EXPECT_NE(goodOutput.find("sub/c.txt: OK"), std::string::npos) << goodOutput;

    // The independent check finds the silent change as well.
    flipByteKeepingTime(m_root / "sub" / "c.txt", 4);
    const auto [bad, badOutput] = shell(check);
    EXPECT_EQ(bad, 1) << badOutput;
    EXPECT_NE(badOutput.find("sub/c.txt: FAILED"), std::string::npos) << badOutput;
#endif
}

// Every record is found by its exact bytes, whatever their hashes share, and nothing else is: with
// a handful of records, and with so many that their keys are found through an index of ranges.
TEST(KnownRecords, FindsEachPathByItsBytesAndNoOther)
{
    for (const int extra : {0, 2, 3, 11, 5000}) {
        SCOPED_TRACE(extra);
        std::vector<std::string> paths{"", "a", "a/b", "a/b/", "caf\xe9", std::string("nul\0inside", 10)};
        for (int i = 0; i < extra; ++i)
            paths.push_back("d" + std::to_string(i % 37) + "/f" + std::to_string(i) + ".bin");
        qvx::KnownRecords known;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            CatalogueRecord record;
            record.path = paths[i];
            record.size = static_cast<std::int64_t>(i);
            known.add(record);
        }
        known.seal();
        ASSERT_EQ(known.size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::size_t index = known.find(paths[i]);
            ASSERT_NE(index, qvx::KnownRecords::None) << paths[i];
            EXPECT_EQ(known.at(index).size, static_cast<std::int64_t>(i));
        }
        for (const std::string missing : {"b", "a/", "d0/f0.bi", "d0/f0.bin ", "nul", "d36/f5000.bin"})
            EXPECT_EQ(known.find(missing), qvx::KnownRecords::None) << missing;
    }
    EXPECT_EQ(qvx::KnownRecords().find("a"), qvx::KnownRecords::None); // nothing loaded
}

TEST(HashListLine, GivesTheCanonicalDigitsThenTwoSpacesAndThePath)
{
    CatalogueRecord record;
    record.path = "dir/file name";
    record.hash = {.low = 0x0123456789abcdefULL, .high = 0xfedcba9876543210ULL};
    EXPECT_EQ(qvx::HashListLine(record), "fedcba98765432100123456789abcdef  dir/file name\n");
}

// kill -9 while qvx-cli records a tree: the catalogue opens afterwards, every record in it is true to
// its file, and a clean scan completes it.
TEST_F(ContentCatalogueTest, AKilledRecordingScanLeavesACatalogueThatOpensAndHoldsItsCommittedBatches)
{
#ifdef _WIN32
    GTEST_SKIP() << "kills qvx-cli with SIGKILL (POSIX)";
#else
    // Several of the catalogue's batches (8192 records), so that the scan is killed between them.
    const fs::path big = m_scratch.path() / "big";
    constexpr int Files = 36000;
    for (int folder = 0; folder < 12; ++folder) {
        fs::create_directories(big / std::to_string(folder));
        for (int file = 0; file < Files / 12; ++file)
            writeText(big / std::to_string(folder) / std::to_string(file),
                      std::to_string(folder * 10000 + file));
    }
    const std::string program = QVX_CLI_PROGRAM;
    const std::string catalogueArgument = m_database.string();
    const std::string folderArgument = big.string();
    std::vector<std::string> arguments{program,      "--quiet",     "--cached",        "--jobs",      "1",
                                       "--remember", "--catalogue", catalogueArgument, folderArgument};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);

    // Killed once its first batch (some 450 KiB of pages) has been committed to the write-ahead log,
    // well before its end.
    fs::path wal = m_database;
    wal += "-wal";
    int status = 0;
    bool exited = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code ignored;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        if (fs::file_size(wal, ignored) > 1024 * 1024 && !ignored)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // polling a file another process writes
    }
    if (!exited) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "qvx-cli ended by itself before it could be killed";

    const auto committed = records(big, m_database);
    EXPECT_GT(committed.size(), 0u);
    EXPECT_LT(committed.size(), static_cast<std::size_t>(Files));
    for (const auto& [path, record] : committed)
        ASSERT_EQ(record.hash, hashOf(readText(big / path))) << path;

    const auto [clean, output] =
        shell(program + " --cached --remember --catalogue " + quoted(m_database) + " " + quoted(big));
    EXPECT_EQ(clean, 0) << output;
    EXPECT_NE(output.find("0 changed without a modification"), std::string::npos) << output;
    EXPECT_EQ(records(big, m_database).size(), static_cast<std::size_t>(Files));
#endif
}

} // namespace

namespace {

#ifndef _WIN32
std::pair<int, std::string> qvxCli(const std::string& arguments)
{
    return shell(std::string(QVX_CLI_PROGRAM) + " " + arguments);
}
#endif

// qvx-cli end to end: the exit status counts a silent change as a failure, --gone lists what a
// complete scan no longer found, and the catalogue options that make no sense are usage errors.
TEST_F(ContentCatalogueTest, QvxCliRemembersReportsAndListsGoneFiles)
{
#ifdef _WIN32
    GTEST_SKIP()
        << "runs qvx-cli through a POSIX shell; the Windows programs' own check runs qvx-cli.exe under Wine";
#else
    const std::string catalogue = "--catalogue " + quoted(m_database) + " ";
    auto [first, firstOutput] = qvxCli("--remember " + catalogue + quoted(m_root));
    EXPECT_EQ(first, 0) << firstOutput;
    EXPECT_NE(firstOutput.find("only recorded"), std::string::npos) << firstOutput;

    flipByteKeepingTime(m_root / "a.txt", 7);
    fs::remove(m_root / "sub" / "c.txt");
    auto [second, secondOutput] = qvxCli("--remember " + catalogue + quoted(m_root));
    EXPECT_EQ(second, 1) << secondOutput;
    EXPECT_NE(secondOutput.find((m_root / "a.txt").string() + "\n"), std::string::npos) << secondOutput;
    EXPECT_NE(secondOutput.find("1 changed without a modification"), std::string::npos) << secondOutput;
    EXPECT_NE(secondOutput.find("1 gone"), std::string::npos) << secondOutput;

    // Without --remember or --verify-only, --gone only reads the catalogue.
    auto [gone, goneOutput] = qvxCli("--gone " + catalogue + quoted(m_root));
    EXPECT_EQ(gone, 0) << goneOutput;
    EXPECT_EQ(goneOutput, (m_root / "sub" / "c.txt").string() + "\n");

    struct Case
    {
        const char* arguments;
        const char* error;
    };
    const std::vector<Case> usage{
        {"--remember --verify-only", "exclude each other"},
        {"--catalogue x.sqlite", "needs '--remember'"},
        {"--export-hashes=", "needs a FILE"},
    };
    for (const Case& wrong : usage) {
        auto [status, output] = qvxCli(std::string(wrong.arguments) + " " + quoted(m_root));
        EXPECT_EQ(status, 2) << wrong.arguments << ": " << output;
        EXPECT_NE(output.find(wrong.error), std::string::npos) << wrong.arguments << ": " << output;
    }
#endif
}

// A catalogue named by the user on a drive that is not there: nothing is made in its place (a new,
// empty catalogue on the mount point would check nothing and say all was well). The user's own data
// folder is made as needed.
TEST_F(ContentCatalogueTest, ACatalogueInAMissingFolderIsRefusedAndNothingIsCreated)
{
    const fs::path unmounted = m_scratch.path() / "backup-drive";
    const fs::path database = unmounted / "catalogues" / "catalogue.sqlite";
    expectReadWithoutCatalogue(scanWith(m_root, database), "does not exist");
    const CatalogueScan required = scanWith(m_root, database, false, {}, true);
    EXPECT_EQ(required.result.figures.FilesProcessed, 0);
    EXPECT_TRUE(required.dropped);
    EXPECT_FALSE(fs::exists(unmounted));
#ifndef _WIN32
    const auto [status, output] = qvxCli("--remember --catalogue " + quoted(database) + " " + quoted(m_root));
    EXPECT_EQ(status, 2) << output;
    EXPECT_NE(output.find("does not exist"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(unmounted));

    const fs::path data = m_scratch.path() / "data";
    const auto [own, ownOutput] =
        shell("XDG_DATA_HOME=" + quoted(data) + " " + QVX_CLI_PROGRAM + " --remember " + quoted(m_root));
    EXPECT_EQ(own, 0) << ownOutput;
    EXPECT_TRUE(fs::is_directory(data / "quorvex" / "catalogues")) << ownOutput;
#endif
}

// A catalogue answers for the folder it was made for and the folders inside it. Used for another
// folder, its records would call every file there gone or changed: it is refused, unless the user
// asks for it to be taken over.
TEST_F(ContentCatalogueTest, ACatalogueOfAnotherFolderIsRefusedUnlessAdopted)
{
    const fs::path sub = m_root / "sub";
    scanWith(sub, m_database);
    expectReadWithoutCatalogue(scanWith(m_root, m_database), "not of");
    expectReadWithoutCatalogue(scanWith(m_root, m_database, true), "not of");
    EXPECT_EQ(records(sub, m_database).size(), 1u);
    EXPECT_THROW(qvx::OpenCatalogueToRead(m_root, m_database), qvx::CatalogueFolderError);
#ifndef _WIN32
    const fs::path list = m_scratch.path() / "list.xxh128";
    const std::string catalogue = " --catalogue " + quoted(m_database) + " " + quoted(m_root);
    for (const std::string& options : {std::string("--remember"), std::string("--verify-only"),
                                       std::string("--gone"), "--export-hashes " + quoted(list)}) {
        const auto [status, output] = qvxCli(options + catalogue);
        EXPECT_EQ(status, 2) << options << ": " << output;
        EXPECT_NE(output.find("not of " + m_root.string()), std::string::npos) << options << ": " << output;
        EXPECT_NE(output.find("--adopt-catalogue"), std::string::npos) << options << ": " << output;
    }
    EXPECT_FALSE(fs::exists(list));
    EXPECT_EQ(records(sub, m_database).size(), 1u);

    // Taken over on request: it belongs to the whole tree from then on, where sub's one record, by
    // its path inside sub, is gone.
    const auto [adopted, adoptedOutput] = qvxCli("--remember --adopt-catalogue" + catalogue);
    EXPECT_EQ(adopted, 0) << adoptedOutput;
    EXPECT_NE(adoptedOutput.find("4 new, 1 gone"), std::string::npos) << adoptedOutput;
    EXPECT_EQ(scanWith(m_root, m_database).figures.verified, 4);
#endif
}

// A folder inside the catalogued one is compared with its own records, by their paths in the whole
// tree: nothing outside it is called gone, and what it records joins the tree's records.
TEST_F(ContentCatalogueTest, AFolderInsideTheCataloguedOneIsCheckedAgainstItsOwnRecordsOnly)
{
    scanWith(m_root, m_database);
    const fs::path sub = m_root / "sub";
    fs::remove(m_root / "a.txt");
    writeText(sub / "d.txt", "new in sub");
    flipByteKeepingTime(sub / "c.txt", 2);

    const CatalogueScan scan = scanWith(sub, m_database);
    EXPECT_FALSE(scan.firstScan);
    ASSERT_EQ(scan.result.findings.size(), 1u);
    EXPECT_EQ(scan.result.findings[0].path, sub / "c.txt");
    EXPECT_EQ(scan.result.findings[0].reason, FindingReason::ContentChanged);
    EXPECT_EQ(scan.figures.changed, 1);
    EXPECT_EQ(scan.figures.added, 1);
    EXPECT_EQ(scan.figures.gone, 0);
    EXPECT_TRUE(scan.gone.empty());

    const auto recorded = records(m_root, m_database);
    EXPECT_EQ(recorded.count("d.txt"), 0u);
    EXPECT_EQ(recorded.at("sub/d.txt").hash, hashOf("new in sub"));
    EXPECT_EQ(recorded.at("a.txt").goneSince, 0);
#ifndef _WIN32
    const std::string catalogue = " --catalogue " + quoted(m_database) + " " + quoted(sub);
    const auto [gone, goneOutput] = qvxCli("--gone" + catalogue);
    EXPECT_EQ(gone, 0) << goneOutput;
    EXPECT_EQ(goneOutput, "");
    // The checksum list of sub holds its files by their paths inside it.
    const fs::path list = m_scratch.path() / "sub.xxh128";
    const auto [exported, exportOutput] = qvxCli("--quiet --export-hashes " + quoted(list) + catalogue);
    EXPECT_EQ(exported, 0) << exportOutput;
    const std::string lines = readText(list);
    EXPECT_NE(lines.find("  c.txt\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("  d.txt\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("a.txt"), std::string::npos) << lines;
#endif
    // The whole tree, scanned again with it, finds what went from outside sub.
    EXPECT_EQ(scanWith(m_root, m_database).gone, std::vector<std::string>{"a.txt"});
}

} // namespace

namespace {

// The paths of the records whose verification is at least since (seconds since the Unix epoch).
std::set<std::string> verifiedSince(const fs::path& root, const fs::path& database, std::int64_t since)
{
    std::set<std::string> paths;
    for (const auto& [path, record] : records(root, database))
        if (record.verifiedAt >= since)
            paths.insert(path);
    return paths;
}

// A stopped run keeps what it verified, and the next one goes on with the files it did not reach:
// however far the first got, the second reads its share from the rest first.
TEST_F(ContentCatalogueTest, ARunOfAPortionAfterAStoppedOneGoesOnWithTheRest)
{
    const fs::path tree = m_scratch.path() / "slices";
    constexpr int Files = 2000;
    constexpr std::int64_t Size = 4096;
    for (int d = 0; d < 8; ++d)
        fs::create_directories(tree / ("d" + std::to_string(d)));
    for (int i = 0; i < Files; ++i)
        writeText(tree / ("d" + std::to_string(i % 8)) / ("f" + std::to_string(i)), std::string(Size, 'x'));

    const CatalogueScan stopped =
        scanWith(tree, m_database, false, [](qvx::ScanEngine& engine, const qvx::ScanUpdate& update) {
            // As soon as it can: the tree has files enough that no machine reads them all first.
            if (update.readingStarted || update.figures.FilesProcessed > 0)
                engine.requestStop();
        });
    ASSERT_EQ(stopped.result.end, qvx::ScanEnd::Stopped);
    const auto kept = static_cast<std::int64_t>(records(tree, m_database).size());
    EXPECT_EQ(kept, stopped.figures.added);
    ASSERT_LT(kept, Files);

    const CatalogueScan half =
        scanWith(tree, m_database, false, {}, false, {.portionPercent = 50, .olderThanDays = std::nullopt});
    EXPECT_EQ(half.result.end, qvx::ScanEnd::Completed);
    // Half of the bytes: the files never read first, then the others.
    EXPECT_EQ(half.figures.added, std::min<std::int64_t>(Files / 2, Files - kept));
    EXPECT_EQ(half.figures.added + half.figures.verified, Files / 2);
    EXPECT_EQ(half.figures.passedOver, Files / 2);
    EXPECT_EQ(half.result.figures.FilesProcessed, Files / 2);
    // Passed over is neither failed nor gone.
    EXPECT_TRUE(half.result.findings.empty());
    EXPECT_EQ(half.figures.gone, 0);
    EXPECT_TRUE(qvx::GoneRecords(*qvx::OpenCatalogueToRead(tree, m_database)).empty());
}

// A file found unchanged gets its new verification time, and is no longer gone; no other record
// changes. The times wait in the records and are written in one pass at the end: by a completed
// scan, by a stopped one for exactly the files it verified, by a scan of a folder inside the
// catalogue's for that folder's files only.
TEST_F(ContentCatalogueTest, ExactlyTheFilesFoundUnchangedGetTheirNewTime)
{
    const fs::path tree = m_scratch.path() / "times";
    constexpr int Files = 2000;
    std::vector<std::string> paths;
    for (int d = 0; d < 8; ++d)
        fs::create_directories(tree / ("d" + std::to_string(d)));
    for (int i = 0; i < Files; ++i) {
        paths.push_back("d" + std::to_string(i % 8) + "/f" + std::to_string(i));
        writeText(tree / paths.back(), std::string(1 + i % 7, 'x'));
    }
    scanWith(tree, m_database);
    const auto stopAtOnce = [](qvx::ScanEngine& engine, const qvx::ScanUpdate& update) {
        if (update.figures.FilesProcessed > 0)
            engine.requestStop();
    };
    struct Case
    {
        const char* name;
        fs::path folder;
        std::function<void(qvx::ScanEngine&, const qvx::ScanUpdate&)> onUpdate;
        std::string inside; // the paths whose files the scan can reach start so
    };
    const std::vector<Case> cases{{"completed", tree, {}, ""},
                                  {"stopped", tree, stopAtOnce, ""},
                                  {"a folder inside", tree / "d3", {}, "d3/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        verifiedEarlier(tree, m_database, paths, 24 * 60 * 60);
        {
            qvx::CatalogueStore store(m_database, qvx::CataloguePathBytes(qvx::CatalogueFolder(tree)),
                                      qvx::CatalogueStore::Access::ReadWrite);
            store.markGone(paths, std::time(nullptr) - 60);
        }
        const std::int64_t start = std::time(nullptr);
        const CatalogueScan scan = scanWith(c.folder, m_database, false, c.onUpdate);
        std::int64_t renewed = 0;
        for (const auto& [path, record] : records(tree, m_database)) {
            const bool isNew = record.verifiedAt >= start;
            EXPECT_EQ(record.goneSince == 0, isNew) << path;
            EXPECT_TRUE(!isNew || path.starts_with(c.inside)) << path;
            renewed += isNew ? 1 : 0;
        }
        EXPECT_EQ(renewed, scan.figures.verified);
        EXPECT_GT(scan.figures.verified, 0);
        if (c.onUpdate) {
            ASSERT_EQ(scan.result.end, qvx::ScanEnd::Stopped);
            EXPECT_LT(scan.figures.verified, Files);
        } else {
            EXPECT_EQ(scan.figures.verified, c.inside.empty() ? Files : Files / 8);
        }
    }
}

// The progress of a scan with a plan is measured against what the plan reads, so that a run of a slice
// ends its progress at 100 %, with every file it meant to read read; the files and bytes found stay the
// tree's. Without a plan, and with one that reads everything, it is measured against the tree.
TEST_F(ContentCatalogueTest, ProgressOfAPlannedScanIsMeasuredAgainstWhatThePlanReads)
{
    const fs::path tree = m_scratch.path() / "progress";
    constexpr int Files = 8;
    constexpr std::int64_t Size = 4096;
    fs::create_directories(tree / "d");
    for (int i = 0; i < Files; ++i)
        writeText(tree / (i % 2 == 0 ? "d" : "") / ("f" + std::to_string(i)), std::string(Size, 'x'));
    const std::string treeKB = std::to_string(Files * Size / 1024) + " KB";
    struct Case
    {
        const char* name;
        bool recordedBefore; // a full run with the catalogue came first
        qvx::ScrubPlan plan;
        int filesRead;
        std::string progress; // how the progress line starts at the end
    };
    const std::vector<Case> cases{
        {"no plan", true, {}, Files, "100% | 8 / 8 files | " + treeKB + " / " + treeKB + " | "},
        {"half of a recorded tree", true, {50, std::nullopt}, 4, "100% | 4 / 4 files | 16 KB / 16 KB | "},
        {"a quarter of a tree never read",
         false,
         {25, std::nullopt},
         2,
         "100% | 2 / 2 files | 8 KB / 8 KB | "},
        {"older than a day, every file never read",
         false,
         {100, 1},
         Files,
         "100% | 8 / 8 files | " + treeKB + " / " + treeKB + " | "},
    };
    for (const Case& c : cases) {
        const fs::path database = m_scratch.path() / (std::string(c.name) + ".sqlite");
        if (c.recordedBefore) {
            ASSERT_EQ(scanWith(tree, database).result.end, qvx::ScanEnd::Completed) << c.name;
        }
        const CatalogueScan scan = scanWith(tree, database, false, {}, false, c.plan);
        const qvx::ScanState& state = scan.result.figures;
        ASSERT_EQ(scan.result.end, qvx::ScanEnd::Completed) << c.name;
        EXPECT_EQ(state.FilesProcessed, c.filesRead) << c.name;
        EXPECT_EQ(state.FilesTotal, Files) << c.name;
        EXPECT_EQ(state.BytesTotal, Files * Size) << c.name;
        EXPECT_EQ(state.filesToRead(), c.filesRead) << c.name;
        EXPECT_EQ(state.bytesToRead(), c.filesRead * Size) << c.name;
        qvx::cli::ConsoleFigures figures;
        figures.refresh(state, 2000);
        const std::string line = figures.progressLine(state);
        EXPECT_EQ(line.rfind(c.progress, 0), 0u) << c.name << ": " << line;
        EXPECT_TRUE(line.ends_with(" | 00:00:00 left")) << c.name << ": " << line;
    }
}

#ifndef _WIN32
// The summary object of qvx-cli's JSON output: one of its numbers, -1 when it is missing.
std::int64_t summaryNumber(const std::string& output, const std::string& key)
{
    const std::size_t summary = output.rfind("{\"type\":\"summary\"");
    if (summary == std::string::npos)
        return -1;
    const std::size_t at = output.find("\"" + key + "\":", summary);
    return at == std::string::npos ? -1 : std::stoll(output.substr(at + key.size() + 3));
}
#endif

// Four runs of a quarter read disjoint sets of files that cover the tree (the files opened, as
// qvx-cli counts them, and the records each run adds); a fifth reads again the files verified
// longest ago, and the summary tells how much of the tree was verified lately.
TEST_F(ContentCatalogueTest, FourRunsOfAQuarterReadTheTreeOnceThenTheOldestAgain)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs qvx-cli through a POSIX shell";
#else
    const fs::path tree = m_scratch.path() / "quarters";
    constexpr int Files = 40;
    for (int d = 0; d < 3; ++d)
        fs::create_directories(tree / ("d" + std::to_string(d)));
    for (int i = 0; i < Files; ++i)
        writeText(tree / ("d" + std::to_string(i % 3)) / ("f" + std::to_string(i)), std::string(1000, 'q'));
    const std::string run =
        "--remember --json --portion 25 --catalogue " + quoted(m_database) + " " + quoted(tree);

    std::vector<std::vector<std::string>> slices; // the paths each run recorded first
    std::set<std::string> before;
    for (int k = 0; k < 4; ++k) {
        const auto [status, output] = qvxCli(run);
        ASSERT_EQ(status, 0) << output;
        EXPECT_EQ(summaryNumber(output, "files_read"), Files / 4) << output;
        EXPECT_EQ(summaryNumber(output, "passed_over_files"), Files - Files / 4) << output;
        std::set<std::string> after;
        for (const auto& [path, record] : records(tree, m_database))
            after.insert(path);
        std::vector<std::string> added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(added));
        EXPECT_EQ(added.size(), static_cast<std::size_t>(Files / 4)) << "run " << k;
        slices.push_back(added);
        before = after;
    }
    EXPECT_EQ(before.size(), static_cast<std::size_t>(Files));

    // As if the runs had been 40, 35, 10 and 1 days ago.
    constexpr std::int64_t Day = 24 * 60 * 60;
    const std::int64_t daysAgo[] = {40, 35, 10, 1};
    for (std::size_t k = 0; k < slices.size(); ++k)
        verifiedEarlier(tree, m_database, slices[k], daysAgo[k] * Day);
    const std::int64_t fifthStart = std::time(nullptr);
    const auto [status, output] = qvxCli(run);
    ASSERT_EQ(status, 0) << output;
    const std::set<std::string> reread = verifiedSince(tree, m_database, fifthStart);
    EXPECT_EQ(reread, std::set<std::string>(slices[0].begin(), slices[0].end()));
    EXPECT_NE(output.find("10 unchanged"), std::string::npos) << output;
    EXPECT_NE(output.find("30 left for a later scan"), std::string::npos) << output;
    EXPECT_EQ(summaryNumber(output, "verified_within_7_days_bytes"), 20000) << output;
    EXPECT_EQ(summaryNumber(output, "verified_within_30_days_bytes"), 30000) << output;
    EXPECT_NE(output.find("Verified within 7 days: 50 % of 40.0 kB; within 30 days: 75 %."),
              std::string::npos)
        << output;
#endif
}

// Right after a complete run, --older-than 1 reads nothing; a file verified longer ago and a new one
// are read.
TEST_F(ContentCatalogueTest, OlderThanReadsOnlyTheFilesNotVerifiedSince)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs qvx-cli through a POSIX shell";
#else
    const std::string catalogue = "--catalogue " + quoted(m_database) + " ";
    const std::string run = "--remember --json --older-than 1 " + catalogue + quoted(m_root);
    ASSERT_EQ(qvxCli("--remember " + catalogue + quoted(m_root)).first, 0);

    auto [status, output] = qvxCli(run);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(summaryNumber(output, "files_read"), 0) << output;
    EXPECT_EQ(summaryNumber(output, "passed_over_files"), 4) << output;
    EXPECT_NE(output.find(", 0 gone"), std::string::npos) << output;

    verifiedEarlier(m_root, m_database, {"sub/c.txt"}, 2 * 24 * 60 * 60);
    verifiedEarlier(m_root, m_database, {"a.txt", "b.bin", "empty"}, 60); // before the next run's start
    writeText(m_root / "new.txt", "new");
    const std::int64_t start = std::time(nullptr);
    std::tie(status, output) = qvxCli(run);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(summaryNumber(output, "files_read"), 2) << output;
    EXPECT_EQ(verifiedSince(m_root, m_database, start), (std::set<std::string>{"new.txt", "sub/c.txt"}));
#endif
}

} // namespace

namespace {

// The choice of a plan, on records as a catalogue would hold them: which records are read, and how
// many of the new files offered (in that order) are.
TEST(ScrubChoice, ChoosesByShareAgeAndNewBytes)
{
    constexpr std::int64_t Now = 1'800'000'000;
    constexpr std::int64_t Day = 24 * 60 * 60;
    struct Case
    {
        const char* name;
        qvx::ScrubPlan plan;
        std::int64_t treeBytes;
        std::vector<bool> records; // chosen, for the records a, b, c, d (verified 4, 3, 2, 1 days ago)
        std::vector<std::int64_t> newFiles;
        int newChosen;
    };
    const std::vector<Case> cases{
        {"half of the recorded bytes: the two oldest",
         {50, std::nullopt},
         400,
         {true, true, false, false},
         {},
         0},
        {"a share smaller than any file: still one",
         {1, std::nullopt},
         400,
         {true, false, false, false},
         {},
         0},
        {"older than two days, new files always", {100, 2}, 500, {true, true, false, false}, {100, 100}, 2},
        {"new bytes below the share: all new, then the oldest",
         {50, std::nullopt},
         600,
         {true, false, false, false},
         {100, 100},
         2},
        {"new bytes above the share: new files only, while it lasts",
         {25, std::nullopt},
         850,
         {false, false, false, false},
         {150, 150, 150},
         2},
        {"older than a week: nothing recorded is due", {100, 7}, 400, {false, false, false, false}, {}, 0},
    };
    for (const Case& c : cases) {
        qvx::KnownRecords known;
        const std::int64_t ages[] = {4, 3, 2, 1};
        for (int i = 0; i < 4; ++i) {
            CatalogueRecord record;
            record.path = std::string(1, static_cast<char>('a' + i));
            record.size = 100;
            record.verifiedAt = Now - ages[i] * Day;
            known.add(record);
        }
        known.seal();
        qvx::ScrubChoice choice(c.plan, known, c.treeBytes, Now);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(choice.recordChosen(known.find(std::string(1, static_cast<char>('a' + i)))),
                      c.records[static_cast<std::size_t>(i)])
                << c.name << ": " << static_cast<char>('a' + i);
        int newChosen = 0;
        for (const std::int64_t size : c.newFiles)
            newChosen += choice.newFileChosen(size) ? 1 : 0;
        EXPECT_EQ(newChosen, c.newChosen) << c.name;
    }
}

} // namespace
