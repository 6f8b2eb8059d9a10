// Linux only: what a scan says about each file and folder that fails, from a FUSE file system of
// the tests' own that fails to open, fails reads in given ranges, delivers less than it lists, is
// slow on one block, or cannot list a folder to its end; and the pseudo file systems, which a scan
// passes over, at its root or mounted inside its tree.
// Covers validator/core/ScanEngine.cpp, FileCheck.cpp, FileReader_posix.cpp, ScanFinding.cpp,
// FolderHandle_posix.cpp and DirectoryListing_posix.cpp.
#include "tests/support/OpenFiles.h"
#include "tests/support/ScopedMount.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestFileSystemTest.h"
#include "tests/validator/core/RecordingContent.h"
#include "tests/validator/core/ScanTestTree.h"
#include "validator/core/FileCheck.h"

#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <span>

using namespace scan_test;
using qvx::FindingReason;
using qvx::test::TestFileSystem;

namespace {

constexpr std::int64_t KiB = 1024;

using ScanFindings = qvx::test::TestFileSystemTest;

struct Expected
{
    std::string path; // below the root
    FindingReason reason;
    std::vector<qvx::ByteRange> unreadable{};
    std::string text{};
};

// Every finding of the scan, in the order reported: path below the root and reason.
std::vector<std::pair<std::string, FindingReason>> listed(const ScanResult& result, const fs::path& root)
{
    std::vector<std::pair<std::string, FindingReason>> found;
    for (const qvx::ScanFinding& finding : result.findings)
        found.emplace_back(finding.path.lexically_relative(root).string(), finding.reason);
    return found;
}

// The findings as the user reads them, for the messages of failed checks.
std::string described(const ScanResult& result)
{
    std::string text;
    for (const qvx::ScanFinding& finding : result.findings)
        text += finding.path.filename().string() + ": " + qvx::findingText(finding) + "\n";
    return text;
}

TEST_F(ScanFindings, everyFailureAndWarningHasItsReasonRangesAndPlace)
{
    // The root's entries come in this order, then sub/, locked/ and broken/ in theirs.
    TestFileSystem tree(m_dir.path() / "fs",
                        {"a.bin:100000", "denied.bin:10:eacces", "noopen.bin:10:noopen",
                         "first.bin:65536:eio:0-16384", "second.bin:65536:eio:16384-32768",
                         "middle.bin:1048576:eio:40960-49152,57344-61440", "tail.bin:3000000:eio:1048576",
                         "short.bin:100000:short:30000", "sub/x.bin:10", "locked/:eacces", "locked/y.bin:10",
                         "broken/:eio:2", "broken/b1.bin:1", "broken/b2.bin:2", "broken/b3.bin:3",
                         "broken/b4.bin:4"});
    ASSERT_TRUE(tree.mounted());
    const std::vector<Expected> expected{
        {"denied.bin", FindingReason::AccessDenied, {}, "cannot open (access denied)"},
        {"noopen.bin", FindingReason::IoError, {}, "cannot open (I/O error)"},
        {"first.bin", FindingReason::IoError, {{0, 16 * KiB}}, "I/O error: 16 KiB unreadable at byte 0"},
        {"second.bin",
         FindingReason::IoError,
         {{16 * KiB, 16 * KiB}},
         "I/O error: 16 KiB unreadable at byte 16 384"},
        {"middle.bin",
         FindingReason::IoError,
         {{40960, 8 * KiB}, {57344, 4 * KiB}},
         "I/O errors: 12 KiB unreadable in 2 ranges, first at byte 40 960"},
        {"tail.bin", FindingReason::IoError, {{1048576, 3000000 - 1048576}}, {}},
        {"short.bin",
         FindingReason::ShorterThanListed,
         {},
         "shorter than when listed (100 000 bytes listed, 30 000 read)"},
        {"locked", FindingReason::AccessDenied, {}, "cannot list (access denied)"},
        {"broken",
         FindingReason::ListingFailed,
         {},
         "listing failed after 2 entries (Input/output error): the rest of the folder was not checked"},
    };
    const std::int64_t readable =
        100000 + (65536 - 16 * KiB) * 2 + (1048576 - 12 * KiB) + 1048576 + 30000 + 10 + 1 + 2;
    for (const bool device : {true, false}) {
        for (const int readers : {1, 4}) {
            SCOPED_TRACE(readWay(device, readers));
            const ScanResult result = runScan(tree.root(), {.deviceReads = device, .readers = readers});
            ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
            std::vector<std::pair<std::string, FindingReason>> wanted;
            for (const Expected& finding : expected)
                wanted.emplace_back(finding.path, finding.reason);
            EXPECT_EQ(listed(result, tree.root()), wanted) << described(result);
            for (std::size_t i = 0; i < std::min(expected.size(), result.findings.size()); ++i) {
                const qvx::ScanFinding& finding = result.findings[i];
                SCOPED_TRACE(expected[i].path);
                EXPECT_EQ(finding.unreadable, expected[i].unreadable);
                if (!expected[i].unreadable.empty()) {
                    EXPECT_EQ(finding.offset, expected[i].unreadable.front().offset);
                    EXPECT_FALSE(finding.abandoned);
                    EXPECT_EQ(finding.systemError, EIO);
                }
                EXPECT_EQ(finding.folder, expected[i].path == "locked" || expected[i].path == "broken");
                if (!expected[i].text.empty()) {
                    EXPECT_EQ(qvx::findingText(finding), expected[i].text);
                }
            }
            // Files: 8 in the root, sub/x.bin, and the two that broken/ listed before failing.
            EXPECT_EQ(result.figures.FilesTotal, 11);
            EXPECT_EQ(result.figures.FilesProcessed, 9); // all but the two that do not open
            EXPECT_EQ(result.figures.BytesProcessed, readable);
            EXPECT_EQ(result.figures.FailureCount, 8);
            EXPECT_EQ(result.figures.WarningCount, 1);
            EXPECT_EQ(result.figures.SkippedFolders, 0);
        }
    }
}

// A file gone between the counting and the reading is a failure by its path, in its folder's place,
// not merely a total never reached.
TEST_F(ScanFindings, filesGoneSinceTheyWereCountedAreFailures)
{
    for (const int readers : {1, 4}) {
        SCOPED_TRACE("readers " + std::to_string(readers));
        TestFileSystem tree(m_dir.path() / ("gone" + std::to_string(readers)),
                            {"a.bin:10", "gone.bin:20:vanish", "b.bin:30", "sub/c.bin:5",
                             "sub/gone2.bin:7:vanish", "sub/d.bin:1:noopen"});
        ASSERT_TRUE(tree.mounted());
        const ScanResult result = runScan(tree.root(), {.readers = readers});
        ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
        EXPECT_EQ(listed(result, tree.root()), (std::vector<std::pair<std::string, FindingReason>>{
                                                   {"gone.bin", FindingReason::Missing},
                                                   {"sub/d.bin", FindingReason::IoError},
                                                   {"sub/gone2.bin", FindingReason::Missing}}))
            << described(result);
        if (!result.findings.empty()) {
            EXPECT_EQ(qvx::findingText(result.findings[0]),
                      "cannot open (missing: removed or renamed during the scan)");
        }
        EXPECT_EQ(result.figures.FilesTotal, 6);
        EXPECT_EQ(result.figures.FilesProcessed, 3);
        EXPECT_EQ(result.figures.FailureCount, 3);
        EXPECT_EQ(result.figures.BytesProcessed, 10 + 30 + 5);
    }
}

// A check of the content sees each file's bytes in order up to its first read error, never past a
// gap, and is told that such a file was not read whole.
TEST_F(ScanFindings, contentCheckSeesBytesUpToTheFirstErrorOnly)
{
    TestFileSystem tree(m_dir.path() / "content", {"good.bin:100000", "middle.bin:1048576:eio:40960-49152",
                                                   "noopen.bin:10:noopen", "short.bin:50000:short:20000"});
    ASSERT_TRUE(tree.mounted());
    for (const int readers : {1, 3}) {
        SCOPED_TRACE("readers " + std::to_string(readers));
        auto content = std::make_shared<scan_test::RecordingContent>();
        const ScanResult result =
            runScan(tree.root(), {.deviceReads = false, .readers = readers, .contentCheck = content});
        ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
        const auto seen = content->seen();
        ASSERT_EQ(seen.size(), 4U);
        EXPECT_EQ(seen.at("good.bin").bytes, 100000);
        EXPECT_EQ(seen.at("good.bin").readWhole, true);
        EXPECT_EQ(seen.at("middle.bin").bytes, 32768); // the blocks before the failing one
        EXPECT_EQ(seen.at("middle.bin").readWhole, false);
        EXPECT_TRUE(seen.at("noopen.bin").notOpened);
        EXPECT_EQ(seen.at("short.bin").bytes, 20000);
        EXPECT_EQ(seen.at("short.bin").readWhole, true); // read to its end without an error
        EXPECT_EQ(content->completed(), true);
    }
}

// A slow block marks its file once, however many of its blocks are slow, and is no failure.
TEST_F(ScanFindings, slowBlocksGiveOneWarningPerFile)
{
    TestFileSystem tree(m_dir.path() / "slow", {"slow.bin:300000:slow:0:300", "quick.bin:1000"});
    ASSERT_TRUE(tree.mounted());
    const ScanResult result =
        runScan(tree.root(),
                {.deviceReads = false, .readers = 2, .slowReadThreshold = std::chrono::milliseconds(100)});
    ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
    ASSERT_EQ(result.findings.size(), 1U);
    const qvx::ScanFinding& slow = result.findings[0];
    EXPECT_EQ(slow.path, tree.root() / "slow.bin");
    EXPECT_EQ(slow.reason, FindingReason::SlowRead);
    EXPECT_EQ(slow.kind(), qvx::FindingKind::Warning);
    EXPECT_EQ(slow.offset, 0);
    EXPECT_GE(slow.duration, std::chrono::milliseconds(300));
    EXPECT_EQ(result.figures.FailureCount, 0);
    EXPECT_EQ(result.figures.WarningCount, 1);
    EXPECT_EQ(result.figures.BytesProcessed, 301000);
}

// A file that fails on and on is given up after a bounded stretch of errors, and says so.
TEST_F(ScanFindings, aFileThatKeepsFailingIsGivenUp)
{
    const std::int64_t size = qvx::GiveUpAfterBadBytes + 4 * 1024 * KiB;
    TestFileSystem tree(m_dir.path() / "dead",
                        {"dead.bin:" + std::to_string(size) + ":eio:0", "after.bin:10"});
    ASSERT_TRUE(tree.mounted());
    const ScanResult result = runScan(tree.root(), {.deviceReads = false, .readers = 2});
    ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
    ASSERT_EQ(result.findings.size(), 1U);
    const qvx::ScanFinding& dead = result.findings[0];
    EXPECT_EQ(dead.reason, FindingReason::IoError);
    EXPECT_TRUE(dead.abandoned);
    EXPECT_EQ(dead.unreadable, (std::vector<qvx::ByteRange>{{0, qvx::GiveUpAfterBadBytes}}));
    EXPECT_EQ(result.figures.BytesProcessed, 10);
    EXPECT_EQ(result.figures.FilesProcessed, 2);
}

// A stop ends the scan also while a file's bad blocks are being gone over, and the file is
// reported once, with what was found up to then.
TEST_F(ScanFindings, stopWhileGoingOverBadBlocks)
{
    const std::int64_t size = qvx::GiveUpAfterBadBytes + 4 * 1024 * KiB;
    TestFileSystem tree(m_dir.path() / "stopping", {"dead.bin:" + std::to_string(size) + ":eio:0"});
    ASSERT_TRUE(tree.mounted());
    bool stopped = false;
    // Stopped once the file is open (it is processed only when its reading ends).
    const ScanResult result = runScan(tree.root(), {.deviceReads = false, .readers = 2},
                                      [&](qvx::ScanEngine& engine, const qvx::ScanUpdate&) {
                                          if (!stopped && qvx::test::openFilesUnder(tree.root()) == 1) {
                                              engine.requestStop();
                                              stopped = true;
                                          }
                                      });
    ASSERT_TRUE(stopped);
    ASSERT_EQ(result.end, qvx::ScanEnd::Stopped);
    ASSERT_LE(result.findings.size(), 1U);
    if (!result.findings.empty()) {
        EXPECT_EQ(result.findings[0].reason, FindingReason::IoError);
        EXPECT_LT(result.findings[0].unreadableBytes(), qvx::GiveUpAfterBadBytes);
    }
    EXPECT_EQ(result.figures.FailureCount, static_cast<std::int32_t>(result.findings.size()));
}

// The kernel's live state is not stored data: /proc is passed over at once, not even its root
// listed, and the figures say so.
TEST(ScanPseudoFileSystems, procAndSysArePassedOver)
{
    for (const char* root : {"/proc", "/sys"}) {
        SCOPED_TRACE(root);
        const ScanResult result = runScan(root, {.readers = 4});
        ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
        EXPECT_EQ(result.figures.FilesTotal, 0);
        EXPECT_EQ(result.figures.BytesProcessed, 0);
        EXPECT_EQ(result.figures.SkippedFolders, 1);
        EXPECT_EQ(result.figures.FailureCount, 0);
        EXPECT_EQ(result.folders, std::vector<fs::path>{root});
    }
}

// Below the root, a folder on its parent's mount is taken to hold what its parent holds; a mount
// point met in the tree is asked again: a pseudo file system there is passed over, stored data
// mounted under one (a tmpfs under a folder that a proc file system sits beside) is read, by both
// passes and with any number of readers.
TEST(ScanPseudoFileSystems, mountsInsideTheTreeAreEachJudgedOnTheirOwn)
{
    for (const int readers : {1, 4}) {
        SCOPED_TRACE(readers);
        const qvx::test::ScratchFolder dir;
        const fs::path root = dir.path() / "tree";
        fs::create_directories(root / "a" / "live");
        fs::create_directories(root / "b" / "stored");
        writeFile(root / "top.txt", 10);
        writeFile(root / "a" / "beside.txt", 20);
        const qvx::test::ScopedMount proc("proc", root / "a" / "live", "proc");
        const qvx::test::ScopedMount tmpfs("tmpfs", root / "b" / "stored", "tmpfs");
        ASSERT_TRUE(proc.mounted()) << proc.error();
        ASSERT_TRUE(tmpfs.mounted()) << tmpfs.error();
        fs::create_directories(root / "b" / "stored" / "deeper");
        writeFile(root / "b" / "stored" / "deeper" / "kept.txt", 30);

        const ScanResult result = runScan(root, {.readers = readers});
        ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
        EXPECT_EQ(result.figures.FilesTotal, 3);
        EXPECT_EQ(result.figures.BytesTotal, 60);
        EXPECT_EQ(result.figures.BytesProcessed, 60);
        EXPECT_EQ(result.figures.SkippedFolders, 1);
        EXPECT_EQ(result.figures.FailureCount, 0) << described(result);
        const std::set<fs::path> folders(result.folders.begin(), result.folders.end());
        EXPECT_TRUE(folders.count(root / "a" / "live"));
        EXPECT_TRUE(folders.count(root / "b" / "stored" / "deeper"));
        EXPECT_EQ(folders.size(), 6U);
    }
}

} // namespace
