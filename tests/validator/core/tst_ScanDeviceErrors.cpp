// Linux only, as root: real read errors from a block device, for reads past the cache as well as
// through it. An ext4 image is served by the tests' FUSE file system, which fails the reads of a
// chosen part of one file's data; a loop device over that image is mounted, read-only or read-write,
// and scanned.
// The FUSE file system's own files are always read through the cache, so only a device under a
// real file system shows what reading past the cache does with a failing block.
// Covers validator/core/FileCheck.cpp, FileReader_posix.cpp and ReadBuffer.cpp past the cache;
// validator/core/ContentFeeder.cpp has no test of its own and is covered through these scans, the only ones
// that read past the cache with a content check (and through tst_ContentCatalogue's where its folder allows
// reading past the cache).
#include "tests/support/ScopedMount.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestFileSystemTest.h"
#include "tests/validator/core/RecordingContent.h"
#include "tests/validator/core/ScanTestTree.h"
#include "validator/core/FileCheck.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <optional>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace scan_test;
using qvx::FindingReason;
using qvx::test::TestFileSystem;

namespace {

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;

std::string quoted(const fs::path& path)
{
    return std::string(1, '\'').append(path.string()).append(1, '\'');
}

// Runs a command by the shell, quietly; true when it succeeded.
bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A command's exit status and what it wrote on standard output.
std::pair<int, std::string> commandOutput(const std::string& command)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {-1, {}};
    std::string output;
    for (int c; (c = std::fgetc(pipe)) != EOF;)
        output += static_cast<char>(c);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The first line a command writes, or nothing when it fails.
std::string firstLine(const std::string& command)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF && c != '\n';)
        line += static_cast<char>(c);
    return pclose(pipe) == 0 ? line : std::string{};
}

// A loop device over an image for the length of a scope.
class LoopDevice
{
public:
    LoopDevice(const fs::path& image, bool readOnly)
        : m_device(firstLine("losetup --find --show " + std::string(readOnly ? "--read-only " : "") +
                             quoted(image)))
    {
    }
    ~LoopDevice()
    {
        if (!m_device.empty())
            run("losetup -d " + m_device);
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const std::string& device() const { return m_device; }

private:
    std::string m_device;
};

// A file's data as it lies in its file system's device: [logical, logical + length) of the file
// at byte physical of the device.
struct Extent
{
    std::int64_t logical = 0;
    std::int64_t physical = 0;
    std::int64_t length = 0;
};

std::vector<Extent> extentsOf(const fs::path& file)
{
    constexpr std::uint32_t MaxExtents = 64;
    // Storage of 8-byte words, aligned for the request and its extents that follow it.
    std::vector<std::uint64_t> storage((sizeof(fiemap) + MaxExtents * sizeof(fiemap_extent)) / 8 + 1);
    auto* map = reinterpret_cast<fiemap*>(storage.data());
    map->fm_start = 0;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = MaxExtents;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const bool mapped = ioctl(fd, FS_IOC_FIEMAP, map) == 0;
    close(fd);
    std::vector<Extent> extents;
    for (std::uint32_t i = 0; mapped && i < map->fm_mapped_extents; ++i) {
        const fiemap_extent& extent = map->fm_extents[i];
        if (extent.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_NOT_ALIGNED))
            return {};
        extents.push_back({static_cast<std::int64_t>(extent.fe_logical),
                           static_cast<std::int64_t>(extent.fe_physical),
                           static_cast<std::int64_t>(extent.fe_length)});
    }
    return extents;
}

// The device's byte ranges that hold [begin, end) of the file, as the test file system's list of
// failing ranges ("A-B,C-D"); empty when part of it lies nowhere on the device.
std::string deviceRanges(const std::vector<Extent>& extents, std::int64_t begin, std::int64_t end)
{
    std::string ranges;
    std::int64_t covered = 0;
    for (const Extent& extent : extents) {
        const std::int64_t from = std::max(begin, extent.logical);
        const std::int64_t to = std::min(end, extent.logical + extent.length);
        if (from >= to)
            continue;
        const std::int64_t at = extent.physical + (from - extent.logical);
        if (!ranges.empty())
            ranges += ',';
        ranges += std::to_string(at);
        ranges += '-';
        ranges += std::to_string(at + to - from);
        covered += to - from;
    }
    return covered == end - begin ? ranges : std::string{};
}

std::string pattern(std::int64_t size)
{
    std::string data(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i % 251);
    return data;
}

void writePattern(const fs::path& file, std::int64_t size)
{
    const std::string data = pattern(size);
    std::ofstream out(file, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// The checksum of the first bytes of a file that writePattern() wrote, as a content check sees them.
std::uint64_t patternChecksum(std::int64_t bytes)
{
    const std::string data = pattern(bytes);
    return orderedChecksum(std::as_bytes(std::span(data)));
}

// A file written into an image, whose bytes [badBegin, badEnd) its device fails (none when equal).
struct FileOnDisk
{
    std::string path; // below the root
    std::int64_t size;
    std::int64_t badBegin = 0;
    std::int64_t badEnd = 0;
};

// Makes image an ext4 file system of 4 KiB blocks (the pages that fail then hold nothing of the files'
// good bytes) holding files, written with writePattern() through a mount at point. Returns the device's
// byte ranges that hold the files' bad bytes, as the test file system's list of failing ranges; nothing,
// with why in skip, when this machine cannot do it.
std::optional<std::string> writeImage(const fs::path& image, const fs::path& point,
                                      const std::vector<FileOnDisk>& files, std::string& skip,
                                      std::int64_t imageSize = 32 * MiB)
{
    {
        std::ofstream(image, std::ios::binary).close();
        fs::resize_file(image, static_cast<std::uintmax_t>(imageSize));
    }
    if (!run("mkfs.ext4 -q -F -b 4096 " + quoted(image))) {
        skip = "mkfs.ext4 failed";
        return std::nullopt;
    }
    LoopDevice writable(image, false);
    if (writable.device().empty()) {
        skip = "no loop device could be set up";
        return std::nullopt;
    }
    const qvx::test::ScopedMount mounted(writable.device(), point, "ext4");
    if (!mounted.mounted()) {
        skip = std::string("ext4 cannot be mounted here: ") + std::strerror(mounted.error());
        return std::nullopt;
    }
    for (const FileOnDisk& file : files) {
        fs::create_directories((point / file.path).parent_path());
        writePattern(point / file.path, file.size);
    }
    sync();
    std::string failing;
    for (const FileOnDisk& file : files) {
        if (file.badEnd <= file.badBegin)
            continue;
        const std::string ranges = deviceRanges(extentsOf(point / file.path), file.badBegin, file.badEnd);
        if (ranges.empty()) {
            skip = "the extents of " + file.path + " could not be mapped";
            return std::nullopt;
        }
        failing += (failing.empty() ? "" : ",") + ranges;
    }
    return failing;
}

std::string readWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Drops what the system caches of a file (its clean pages).
void dropCache(const fs::path& file)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

class ScanDeviceErrors : public qvx::test::TestFileSystemTest
{
protected:
    void SetUp() override
    {
        TestFileSystemTest::SetUp();
        if (IsSkipped())
            return;
        if (access("/dev/loop-control", R_OK | W_OK) != 0)
            GTEST_SKIP() << "no loop devices here (/dev/loop-control)";
        for (const char* tool : {"losetup", "mkfs.ext4"}) {
            if (!run(std::string("command -v ") + tool))
                GTEST_SKIP() << tool << " is not installed";
        }
    }
};

constexpr std::int64_t SmallSize = 10000;
// A good file of several blocks, each handed to a content check while the next is read.
constexpr std::int64_t WholeSize = 3 * MiB + 5;

// A file whose data the device cannot deliver in part, with what each way of reading loses.
struct BadFile
{
    std::string path; // below the root
    std::int64_t size;
    std::int64_t badBegin; // the bytes of the file that fail, [badBegin, badEnd)
    std::int64_t badEnd;
    qvx::ByteRange direct; // lost by reads past the cache
};

const std::vector<BadFile> badFiles{
    // Inside the second block: past the cache, one request per aligned block, so the whole block is
    // lost.
    {"failing.bin", 4 * MiB, MiB + 256 * KiB, MiB + 320 * KiB, {MiB, MiB}},
    // One page in the last block, which the file fills only in half: the loss ends with the file.
    {"sub/tail.bin", 3 * MiB / 2, MiB + 384 * KiB, MiB + 388 * KiB, {MiB, MiB / 2}},
};

// The pages that hold the bad bytes [begin, end) of a file of size bytes, up to its end.
qvx::ByteRange badPages(std::int64_t begin, std::int64_t end, std::int64_t size)
{
    const auto page = static_cast<std::int64_t>(qvx::NarrowingPiece);
    const std::int64_t first = begin / page * page;
    return {first, std::min((end + page - 1) / page * page, size) - first};
}

// Through the cache the failed block is read again in pages, past the cache where the file system
// allows it: the cache fails no less than a whole folio, which may hold many pages (ext4 uses large
// folios), the device only the pages that hold the bad bytes, and only those are lost.
void expectNarrowedLoss(const BadFile& bad, const std::vector<qvx::ByteRange>& unreadable)
{
    EXPECT_EQ(unreadable, std::vector<qvx::ByteRange>{badPages(bad.badBegin, bad.badEnd, bad.size)});
}

TEST_F(ScanDeviceErrors, aFailingDeviceGivesUnreadableRangesForDirectAndCachedReads)
{
    const fs::path image = m_dir.path() / "disk.img";
    std::vector<FileOnDisk> files{{"small.txt", SmallSize}, {"whole.bin", WholeSize}};
    for (const BadFile& bad : badFiles)
        files.push_back({bad.path, bad.size, bad.badBegin, bad.badEnd});
    std::string skip;
    const std::optional<std::string> failing = writeImage(image, m_dir.path() / "write", files, skip);
    if (!failing)
        GTEST_SKIP() << skip;

    // Destroyed in reverse: the mount first, then the loop device, then the FUSE file system.
    TestFileSystem served(m_dir.path() / "fs", {"disk.img:from=" + image.string() + ":eio:" + *failing});
    ASSERT_TRUE(served.mounted());
    LoopDevice device(served.root() / "disk.img", true);
    ASSERT_FALSE(device.device().empty()) << "no loop device over the served image";
    const fs::path root = m_dir.path() / "read";
    // noload: a read-only device has no journal to replay, and none is wanted.
    const qvx::test::ScopedMount mounted(device.device(), root, "ext4", MS_RDONLY, "noload");
    ASSERT_TRUE(mounted.mounted()) << std::strerror(mounted.error());

    std::int64_t total = SmallSize + WholeSize;
    for (const BadFile& bad : badFiles)
        total += bad.size;
    for (const bool direct : {true, false}) {
        for (const int readers : {1, 4}) {
            SCOPED_TRACE(readWay(direct, readers));
            auto content = std::make_shared<RecordingContent>();
            const ScanResult result =
                runScan(root, {.deviceReads = direct, .readers = readers, .contentCheck = content});
            ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
            // A check of the content sees each file's bytes in order up to the block that failed; past
            // the cache a file of several blocks is handed over block by block while the next is read.
            const auto seen = content->seen();
            ASSERT_EQ(seen.size(), 4u);
            for (const auto& [name, size] :
                 {std::pair{"small.txt", SmallSize}, std::pair{"whole.bin", WholeSize}}) {
                EXPECT_EQ(seen.at(name).bytes, size) << name;
                EXPECT_EQ(seen.at(name).checksum, patternChecksum(size)) << name;
                EXPECT_EQ(seen.at(name).readWhole, true) << name;
            }
            // In the order of the scan: the root's files, then sub/'s.
            ASSERT_EQ(result.findings.size(), badFiles.size());
            std::int64_t lost = 0;
            for (std::size_t i = 0; i < badFiles.size(); ++i) {
                const BadFile& bad = badFiles[i];
                const qvx::ScanFinding& finding = result.findings[i];
                SCOPED_TRACE(bad.path);
                EXPECT_EQ(finding.path, root / bad.path);
                EXPECT_EQ(finding.reason, FindingReason::IoError);
                EXPECT_EQ(finding.systemError, EIO);
                if (direct)
                    EXPECT_EQ(finding.unreadable, std::vector<qvx::ByteRange>{bad.direct});
                else
                    expectNarrowedLoss(bad, finding.unreadable);
                ASSERT_FALSE(finding.unreadable.empty());
                EXPECT_EQ(finding.offset, finding.unreadable.front().offset);
                EXPECT_FALSE(finding.abandoned);
                lost += finding.unreadableBytes();
                // Up to the start of the block that failed first: past the cache the one request,
                // through it the 16 KiB block in which the first page lost lies.
                const auto block = static_cast<std::int64_t>(qvx::BlockSize);
                const std::int64_t good =
                    direct ? bad.direct.offset : finding.unreadable.front().offset / block * block;
                const RecordingContent::Seen& file = seen.at(fs::path(bad.path).filename().string());
                EXPECT_EQ(file.bytes, good);
                EXPECT_EQ(file.checksum, patternChecksum(good));
                EXPECT_EQ(file.readWhole, false);
            }
            EXPECT_EQ(result.figures.FilesTotal, 4);
            EXPECT_EQ(result.figures.FilesProcessed, 4);
            EXPECT_EQ(result.figures.BytesTotal, total);
            // The good files and the good parts of the failing ones are read whole.
            EXPECT_EQ(result.figures.BytesProcessed, total - lost);
            EXPECT_EQ(result.figures.FailureCount, 2);
            EXPECT_EQ(result.figures.WarningCount, 0);
            // Device reads really went past the cache: ext4 takes them.
            EXPECT_EQ(result.figures.CachedFiles, 0);
        }
    }
}

// The mounts a suspect disk is checked on, each way of reading: a bad block in the last page of a small
// file that fills it in part, and one in a file read (and so cached) before its blocks failed, fail
// their files alike, with the same exit status of qvx-cli. Through the cache what is cached is not
// read again, as asked: the file read before is checked on the device by device reads only.
TEST_F(ScanDeviceErrors, aBadBlockFailsItsFileOnEveryMountAndWayOfReading)
{
    constexpr std::int64_t Size = 10010; // not a multiple of a page
    const std::vector<FileOnDisk> files{
        {"good.txt", Size},
        {"tail.txt", Size, 8192, 8200},
        {"read-before.txt", Size, 4096, 4100},
    };
    const fs::path image = m_dir.path() / "disk.img";
    std::string skip;
    const std::optional<std::string> failing = writeImage(image, m_dir.path() / "write", files, skip);
    if (!failing)
        GTEST_SKIP() << skip;
    const fs::path marker = m_dir.path() / "blocks-fail";
    TestFileSystem served(m_dir.path() / "fs",
                          {"disk.img:from=" + image.string() + ":eio:" + *failing + ":" + marker.string()});
    ASSERT_TRUE(served.mounted());

    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "mounted read-only" : "mounted read-write");
        fs::remove(marker);
        LoopDevice device(served.root() / "disk.img", readOnly);
        ASSERT_FALSE(device.device().empty()) << "no loop device over the served image";
        const fs::path root = m_dir.path() / (readOnly ? "ro" : "rw");
        // noload: a read-only device has no journal to replay, and none is wanted.
        const qvx::test::ScopedMount mounted(device.device(), root, "ext4", readOnly ? MS_RDONLY : 0,
                                             readOnly ? "noload" : "");
        ASSERT_TRUE(mounted.mounted()) << std::strerror(mounted.error());
        ASSERT_EQ(readWhole(root / "read-before.txt"), pattern(Size));
        // The loop device reads the image through the served file's cache: that goes, so that the
        // device is asked again, and from now on its bad blocks fail.
        dropCache(served.root() / "disk.img");
        std::ofstream(marker).close();

        for (const bool direct : {false, true}) {
            SCOPED_TRACE(readWay(direct, 1));
            const ScanResult result = runScan(root, {.deviceReads = direct, .readers = 1});
            ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
            std::set<std::string> expected{"tail.txt"};
            if (direct)
                expected.insert("read-before.txt");
            std::set<std::string> failed;
            for (const qvx::ScanFinding& finding : result.findings) {
                const std::string name = finding.path.filename().string();
                SCOPED_TRACE(name);
                failed.insert(name);
                EXPECT_EQ(finding.reason, FindingReason::IoError);
                EXPECT_EQ(finding.systemError, EIO);
                ASSERT_FALSE(finding.unreadable.empty());
                const FileOnDisk& file = name == "tail.txt" ? files[1] : files[2];
                EXPECT_LE(finding.unreadable.front().offset, file.badBegin);
                EXPECT_GE(finding.unreadable.back().offset + finding.unreadable.back().length, file.badEnd);
                EXPECT_LE(finding.unreadable.back().offset + finding.unreadable.back().length, Size);
                // Through the cache, the failed block is narrowed to the pages the device refuses.
                if (!direct) {
                    EXPECT_EQ(finding.unreadable,
                              std::vector<qvx::ByteRange>{badPages(file.badBegin, file.badEnd, Size)});
                }
            }
            EXPECT_EQ(failed, expected);
            EXPECT_EQ(result.figures.FailureCount, static_cast<std::int32_t>(expected.size()));
            EXPECT_EQ(result.figures.WarningCount, 0);
            EXPECT_EQ(result.figures.CachedFiles, 0);

            // The program the user runs: the same failures, the same exit status.
            const auto [status, output] = commandOutput(
                std::string(QVX_CLI_PROGRAM) + (direct ? "" : " --cached") + " -j 1 " + quoted(root));
            EXPECT_EQ(status, 1) << output;
            EXPECT_NE(output.find((root / "tail.txt").string() + "\n"), std::string::npos) << output;
            if (direct) {
                EXPECT_NE(output.find((root / "read-before.txt").string() + "\n"), std::string::npos)
                    << output;
            }
        }
    }
}

// Files of 3 MiB on a read-only ext4 file system whose device, a loop device over the test file system,
// is slow for one byte of one file: the device holds every read queued behind that one as long.
class SlowDisk
{
public:
    static constexpr int Files = 16;
    static constexpr std::int64_t Size = 3 * MiB;

    SlowDisk(const fs::path& dir, int slowFile, std::int64_t slowByte, std::chrono::milliseconds slow)
    {
        for (int i = 0; i < Files; ++i)
            m_files.push_back({"f" + std::to_string(i) + ".bin", Size});
        // Its bad range is where the slow byte lies on the device (the test file system's slow form
        // takes one device byte).
        m_files[static_cast<std::size_t>(slowFile)].badBegin = slowByte;
        m_files[static_cast<std::size_t>(slowFile)].badEnd = slowByte + 1;
        const fs::path image = dir / "disk.img";
        const std::optional<std::string> slowRange =
            writeImage(image, dir / "write", m_files, m_skip, 64 * MiB);
        if (!slowRange)
            return;
        m_served.emplace(dir / "fs", std::vector<std::string>{"disk.img:from=" + image.string() + ":slow:" +
                                                              slowRange->substr(0, slowRange->find('-')) +
                                                              ":" + std::to_string(slow.count())});
        if (!m_served->mounted()) {
            m_problem = "the test file system was not mounted";
            return;
        }
        m_device.emplace(m_served->root() / "disk.img", true);
        if (m_device->device().empty()) {
            m_problem = "no loop device over the served image";
            return;
        }
        m_mounted.emplace(m_device->device(), root(dir), "ext4", MS_RDONLY, "noload");
        if (!m_mounted->mounted())
            m_problem = std::strerror(m_mounted->error());
    }

    // Why this machine cannot make it (then the test is skipped), or what went wrong (then it fails).
    const std::string& skip() const { return m_skip; }
    const std::string& problem() const { return m_problem; }
    static fs::path root(const fs::path& dir) { return dir / "read"; }
    const std::vector<FileOnDisk>& files() const { return m_files; }

    // Nothing of the disk stays cached, neither the files' pages nor the served image's, through
    // which the loop device reads: the next read meets the slow block anew.
    void dropCaches(const fs::path& dir) const
    {
        for (const FileOnDisk& file : m_files)
            dropCache(root(dir) / file.path);
        dropCache(m_served->root() / "disk.img");
    }

private:
    std::vector<FileOnDisk> m_files;
    std::string m_skip;
    std::string m_problem;
    std::optional<TestFileSystem> m_served;
    std::optional<LoopDevice> m_device;
    std::optional<qvx::test::ScopedMount> m_mounted;
};

// One slow block among several large files, read by many readers at once. The loop device serves its
// queue in turn, so every read queued behind the slow one waits as long; before, most slow-read
// warnings fell on files without a slow block. One file is marked slow, with one reader as with many,
// through the cache as past it: the file that holds it. The stall that held the other reads is said
// once, for the device. The readers the stall lets go are all ready at once; on a busy machine the one
// that holds the slow block may run last, and is still the one named.
TEST_F(ScanDeviceErrors, aSlowBlockIsHeldAgainstItsOwnFileOnly)
{
    constexpr int SlowFile = 5;
    constexpr std::int64_t SlowByte = MiB + 100 * KiB; // in the file's second block
    constexpr int SlowMs = 2500;                       // against the default threshold of 1 s
    const SlowDisk disk(m_dir.path(), SlowFile, SlowByte, std::chrono::milliseconds(SlowMs));
    if (!disk.skip().empty())
        GTEST_SKIP() << disk.skip();
    ASSERT_EQ(disk.problem(), "");
    const fs::path root = SlowDisk::root(m_dir.path());

    for (const auto& [direct, readers] : {std::pair{true, 16}, std::pair{true, 1}, std::pair{false, 16}}) {
        SCOPED_TRACE(readWay(direct, readers));
        disk.dropCaches(m_dir.path());
        std::vector<std::string> stallNotes;
        const ScanResult result = runScan(root, {.deviceReads = direct, .readers = readers},
                                          [&stallNotes](qvx::ScanEngine&, const qvx::ScanUpdate& update) {
                                              for (const qvx::ScanNote& note : update.notes) {
                                                  if (note.text.find("stalled") != std::string::npos)
                                                      stallNotes.push_back(note.text);
                                              }
                                          });
        ASSERT_EQ(result.end, qvx::ScanEnd::Completed);
        EXPECT_EQ(result.figures.FilesProcessed, SlowDisk::Files);
        EXPECT_EQ(result.figures.FailureCount, 0);
        std::string told; // what was found and said, for a failure's message
        for (const qvx::ScanFinding& finding : result.findings)
            told += finding.path.filename().string() + " at " + std::to_string(finding.offset) + ", " +
                    std::to_string(finding.duration.count()) + " ms\n";
        for (const std::string& note : stallNotes)
            told += note + "\n";
        ASSERT_EQ(result.findings.size(), 1U) << told;
        const qvx::ScanFinding& slow = result.findings.front();
        EXPECT_EQ(slow.reason, FindingReason::SlowRead);
        EXPECT_GE(slow.duration, std::chrono::milliseconds(SlowMs / 2));
        EXPECT_EQ(slow.path, root / disk.files()[SlowFile].path);
        EXPECT_LE(slow.offset, SlowByte);
        // One reader holds no other read behind it; many wait behind the slow one, told of once.
        EXPECT_EQ(stallNotes.size(), readers == 1 ? 0U : 1U) << told;
        // The stall is said with about the slow block's time: longer on a busy machine, and through the
        // cache a little shorter, as the block may have been asked for (read ahead) before the read
        // that waited for it began.
        const std::string stalledFor = "The device stalled for ";
        for (const std::string& note : stallNotes) {
            ASSERT_EQ(note.find(stalledFor), 0U) << note;
            EXPECT_GE(std::stod(note.substr(stalledFor.size())), SlowMs / 2000.0) << note;
        }
    }
}

// A stop while the device stalls on a slow block of many seconds, many readers reading: qvx-cli
// ends, with Ctrl+C's status, once the read that the device stalls on is served. No reader starts
// a read on the stalled device meanwhile, so nothing else is left queued behind it: before, the
// process went on waiting for each such read in turn.
TEST_F(ScanDeviceErrors, aStopDuringAStallEndsWhenTheStalledReadIsServed)
{
    constexpr auto Stall = std::chrono::seconds(12);
    const SlowDisk disk(m_dir.path(), 0, MiB + 100 * KiB, Stall);
    if (!disk.skip().empty())
        GTEST_SKIP() << disk.skip();
    ASSERT_EQ(disk.problem(), "");
    const fs::path root = SlowDisk::root(m_dir.path());
    disk.dropCaches(m_dir.path());

    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    const pid_t scan = fork();
    ASSERT_GE(scan, 0);
    if (scan == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execl(QVX_CLI_PROGRAM, QVX_CLI_PROGRAM, "-j", "16", root.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Well into the stall, past the slow-read threshold.
    std::this_thread::sleep_for(Stall / 4);
    ASSERT_EQ(kill(scan, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(scan, &status, 0), scan);
    const auto took = Clock::now() - started;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // The stalled read is served after Stall; a second read on the device, queued behind the first,
    // would be served after twice that. The margin is for a busy machine.
    std::printf("qvx-cli ended %.1f s after its start; the stall lasts %lld s\n",
                std::chrono::duration<double>(took).count(), static_cast<long long>(Stall.count()));
    EXPECT_LT(took, Stall * 3 / 2);
}

} // namespace
