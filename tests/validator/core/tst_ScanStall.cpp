// Linux only: scans of a file system of the tests' own (FUSE) that stalls, fails at an offset or
// refuses to open, and of a ramfs, which refuses device reads. A stop must end the scan while a
// reader is still held by the system, report nothing twice and leave no thread behind once the
// system lets go.
// Covers validator/core/ScanEngine.cpp (stop and its threads), WorkerThreads_posix.cpp, FileCheck.cpp.
#include "tests/support/OpenFiles.h"
#include "tests/support/ScopedMount.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestFileSystemTest.h"
#include "tests/validator/core/ScanTestTree.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace scan_test;
using qvx::test::TestFileSystem;

namespace {

std::size_t threadCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Waits until done() holds, for at most a generous while; false if it never did.
bool waitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A front end that takes every update, as the window and the console do.
struct Watcher
{
    qvx::ScanEngine engine;
    std::vector<fs::path> failures;
    qvx::ScanState figures;
    std::optional<qvx::ScanEnd> end;

    void take()
    {
        qvx::ScanUpdate update = engine.takeUpdate();
        for (const qvx::ScanFinding& finding : update.findings) {
            if (finding.kind() == qvx::FindingKind::Failure)
                failures.push_back(finding.path);
        }
        figures = update.figures;
        if (update.ended)
            end = update.ended;
    }
    bool waitUntil(const std::function<bool()>& done)
    {
        return waitFor([&] {
            engine.waitForEvent(std::chrono::milliseconds(1));
            take();
            return done();
        });
    }
};

class ScanStall : public qvx::test::TestFileSystemTest
{
protected:
    void SetUp() override
    {
        TestFileSystemTest::SetUp();
        if (IsSkipped())
            return;
        // A thread started and ended first, so that threads a runtime starts with the first one
        // (a sanitizer's) are counted before. A joined thread may still be listed for a moment
        // on a busy machine: count once it is gone.
        pid_t started = 0;
        std::thread([&started] { started = gettid(); }).join();
        const fs::path task = "/proc/self/task/" + std::to_string(started);
        ASSERT_TRUE(waitFor([&] { return !fs::exists(task); }));
        m_threadsBefore = threadCount();
    }

    std::size_t m_threadsBefore = 0;
};

// root: a.bin, stalled.bin (its first read never ends), c.bin, noopen.bin; sub/d.bin, sub/eio.bin
const std::vector<std::string> stallTree{"a.bin:100000",    "stalled.bin:5000000:stall:0",
                                         "c.bin:20000",     "noopen.bin:10:noopen",
                                         "sub/d.bin:70000", "sub/eio.bin:3000000:eio:1048576"};

TEST_F(ScanStall, stopWhileAReaderIsHeldEndsWithoutIt)
{
    for (const bool device : {true, false}) {
        SCOPED_TRACE(device ? "device reads" : "cached reads");
        TestFileSystem tree(m_dir.path() / (device ? "device" : "cached"), stallTree);
        ASSERT_TRUE(tree.mounted());
        {
            Watcher watcher;
            ASSERT_TRUE(watcher.engine.start(tree.root(), {.deviceReads = device, .readers = 3}));
            // Every file but the stalled one is read; its failures wait for it, in listing order.
            // The stalled file is open, but its reading has not ended: it is not processed yet.
            ASSERT_TRUE(watcher.waitUntil([&] {
                return watcher.figures.FilesProcessed == 4 &&
                       watcher.figures.BytesProcessed == 100000 + 20000 + 70000 + 1048576 &&
                       qvx::test::openFilesUnder(tree.root() / "stalled.bin") == 1;
            }));
            watcher.take();
            EXPECT_EQ(watcher.figures.FilesProcessed, 4);
            EXPECT_TRUE(watcher.failures.empty());
            EXPECT_FALSE(watcher.end.has_value());

            watcher.engine.requestStop();
            ASSERT_TRUE(watcher.waitUntil([&] { return watcher.end.has_value(); }));
            EXPECT_EQ(*watcher.end, qvx::ScanEnd::Stopped);
            EXPECT_TRUE(tree.mounted()); // the read is still held
            EXPECT_FALSE(watcher.engine.running());
            // The failures of the files after the held one, once each, in listing order.
            EXPECT_EQ(watcher.failures,
                      (std::vector<fs::path>{tree.root() / "noopen.bin", tree.root() / "sub" / "eio.bin"}));
            EXPECT_EQ(watcher.figures.FailureCount, 2);
            EXPECT_EQ(watcher.figures.FilesProcessed, 5); // the held file, in flight at the end, counts
            const qvx::ScanState atEnd = watcher.figures;

            // The held reader comes back with an error once the file system goes: nothing more.
            tree.takeAway();
            watcher.engine.waitForEvent(std::chrono::milliseconds(50));
            watcher.take();
            EXPECT_EQ(watcher.failures.size(), 2U);
            EXPECT_EQ(watcher.figures.FilesProcessed, atEnd.FilesProcessed);
            EXPECT_EQ(watcher.figures.BytesProcessed, atEnd.BytesProcessed);
            EXPECT_EQ(watcher.figures.FailureCount, atEnd.FailureCount);
        }
        EXPECT_TRUE(waitFor([&] { return threadCount() == m_threadsBefore; })) << threadCount() << " threads";
    }
}

TEST_F(ScanStall, stopWhileCountingIsHeldEndsWithoutIt)
{
    TestFileSystem tree(m_dir.path() / "counting", {"a.bin:10", "slow/:stall", "z.bin:10"});
    ASSERT_TRUE(tree.mounted());
    {
        Watcher watcher;
        ASSERT_TRUE(watcher.engine.start(tree.root(), {}));
        ASSERT_TRUE(watcher.waitUntil([&] { return watcher.figures.FilesTotal == 2; }));
        watcher.engine.requestStop();
        ASSERT_TRUE(watcher.waitUntil([&] { return watcher.end.has_value(); }));
        EXPECT_EQ(*watcher.end, qvx::ScanEnd::StoppedCounting);
        EXPECT_EQ(watcher.figures.FilesProcessed, 0);
        EXPECT_EQ(watcher.figures.BytesProcessed, 0);
        tree.takeAway();
    }
    EXPECT_TRUE(waitFor([&] { return threadCount() == m_threadsBefore; })) << threadCount() << " threads";
}

// Without a stall the scan ends by itself with every failure: a read error after some blocks
// (those blocks count, the failed one does not) and a file that does not open (not processed).
TEST_F(ScanStall, readErrorsAndRefusedOpensAreFailures)
{
    TestFileSystem tree(m_dir.path() / "failing",
                        {"a.bin:100000", "noopen.bin:10:noopen", "eio.bin:3000000:eio:1048576", "z.bin:5"});
    ASSERT_TRUE(tree.mounted());
    for (const bool device : {true, false}) {
        for (const int readers : {1, 4}) {
            SCOPED_TRACE(readWay(device, readers));
            const ScanResult result = runScan(tree.root(), {.deviceReads = device, .readers = readers});
            ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
            EXPECT_EQ(result.failures,
                      (std::vector<fs::path>{tree.root() / "noopen.bin", tree.root() / "eio.bin"}));
            EXPECT_EQ(result.figures.FilesTotal, 4);
            EXPECT_EQ(result.figures.FilesProcessed, 3);
            EXPECT_EQ(result.figures.BytesProcessed, 100000 + 1048576 + 5);
            // FUSE files are read through the cache, where a stalled server cannot hold a kill.
            EXPECT_EQ(result.figures.CachedFiles, device ? 2 : 0);
        }
    }
}

// What a file system means for device reads is asked once per mount, and each mount keeps its own
// answer: one reader that meets the files of the disk and those of a FUSE file system in one scan
// reads the first past the cache and the second through it, in whichever order it meets them.
TEST_F(ScanStall, oneReaderKeepsEachMountsWayOfReading)
{
    const fs::path root = m_dir.path() / "two-mounts";
    fs::create_directories(root / "disk");
    for (const char* name : {"a.bin", "b.bin"})
        writeFile(root / "disk" / name, 10000);
    if (!readWhole(root / "disk" / "a.bin", qvx::ReadMode::Device).pastCache)
        GTEST_SKIP() << "the scratch folder's file system refuses device reads";
    TestFileSystem served(root / "fuse", {"c.bin:30000", "d.bin:40000"});
    ASSERT_TRUE(served.mounted());
    const ScanResult result = runScan(root, {.deviceReads = true, .readers = 1});
    ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(result.figures.FilesProcessed, 4);
    EXPECT_EQ(result.figures.BytesProcessed, 2 * 10000 + 30000 + 40000);
    EXPECT_EQ(result.figures.CachedFiles, 2); // the FUSE files
}

// ramfs keeps files in the cache only and refuses device reads: such files are read through the
// cache, are no failures, and are counted apart.
TEST(ScanRamfs, filesWhoseFileSystemRefusesDeviceReadsAreReadThroughTheCache)
{
    qvx::test::ScratchFolder dir;
    const fs::path mountPoint = dir.path() / "ram";
    const qvx::test::ScopedMount ram("ramfs", mountPoint, "ramfs");
    if (!ram.mounted())
        GTEST_SKIP() << "cannot mount a ramfs here (needs root): " << std::strerror(ram.error());
    makeRegularTree(mountPoint / "tree");

    const ReadResult single = readWhole(mountPoint / "tree" / "blockplus.bin", qvx::ReadMode::Device);
    EXPECT_FALSE(single.failed);
    EXPECT_FALSE(single.pastCache);
    EXPECT_EQ(single.bytes, 16385);

    for (const bool device : {true, false}) {
        SCOPED_TRACE(device ? "device reads" : "cached reads");
        const ScanResult result = runScan(mountPoint / "tree", {.deviceReads = device, .readers = 2});
        ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
        EXPECT_TRUE(result.failures.empty());
        EXPECT_EQ(result.figures.FilesProcessed, 6);
        EXPECT_EQ(result.figures.BytesProcessed, regularTreeBytes);
        EXPECT_EQ(result.figures.CachedFiles, device ? 6 : 0);
    }
}

} // namespace
