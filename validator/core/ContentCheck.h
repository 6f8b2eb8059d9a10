// A seam through which something beside the scan sees the content of every file as the readers read
// it (a catalogue of content hashes, say), without the scan knowing what it does with it.
#pragma once

#include "validator/core/ScanFinding.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qvx {

// What identifies a file's version without reading it.
struct FileIdentity
{
    std::int64_t size = 0;
    // Last modification, nanoseconds since the Unix epoch.
    std::int64_t modifiedNs = 0;
    // Last change of the file's status (POSIX ctime, which no program can set back), nanoseconds
    // since the Unix epoch; 0 where it is not known.
    std::int64_t changedNs = 0;
};

// Something the user should be told about a scan that is neither a file's finding nor a figure.
struct ScanNote
{
    enum class Level
    {
        Info,    // e.g. a first scan that can only record
        Warning, // something went wrong beside the scan (a catalogue damaged or held elsewhere)
    };
    Level level = Level::Info;
    std::string text;

    friend bool operator==(const ScanNote&, const ScanNote&) = default;
};

// What a check that reads only a part of the tree expects the scan to read of it.
struct PlannedReading
{
    std::int64_t files = 0;
    std::int64_t bytes = 0;
};

// How a content check's preparation went.
struct ContentCheckStart
{
    // False: the scan goes on without the check (or ends, when the check was required).
    bool usable = true;
    std::vector<ScanNote> notes;
};

// One per reader thread. Its calls come one at a time and in order; add() may come from a helper of
// that reader thread's, which hands the blocks of a large file over while it reads the next.
class ContentReader
{
public:
    virtual ~ContentReader() = default;
    // Asked before a listed file is opened: whether this scan reads it at all. A file passed over
    // is neither read nor reported; it still exists, as far as the scan knows.
    virtual bool wanted(const std::filesystem::path& /*file*/) { return true; }
    // A file has been opened for reading; identity as the open file tells it. file stays valid until
    // end() has returned.
    virtual void begin(const std::filesystem::path& file, const FileIdentity& identity) = 0;
    // The file's bytes, in order from its first, as they are read.
    virtual void add(std::span<const std::byte> bytes) = 0;
    // The file's reading has ended. readWhole: every byte was read without error and the scan was
    // not stopped meanwhile. Returns a failure to report for the file (its content changed unseen).
    virtual std::optional<ScanFinding> end(bool readWhole) = 0;
    // A listed file could not be opened: it still exists, as far as the scan knows.
    virtual void notOpened(const std::filesystem::path& /*file*/) {}
};

// Shared by one scan's threads.
class ContentCheck
{
public:
    virtual ~ContentCheck() = default;
    // Called once, on a thread of the scan's own while the folders are counted, before any reader
    // starts: the place for slow preparation (opening a database, loading what it holds), which
    // must never run on a front end's thread. stop is set (and notified) when the scan is asked to
    // stop: long work looks at it now and then and gives up. A check that is not usable is left
    // alone afterwards (no reader, no end). Any exception counts as not usable, its text a warning.
    virtual ContentCheckStart open(const std::atomic<bool>& stop)
    {
        (void)stop;
        return {};
    }
    // Called once the folders are counted, before any reader starts (not after a stop): the tree's
    // files and their bytes, for a check that reads only a part of them. Returns what it will let
    // the scan read of them, the measure of the scan's progress; nothing when it lets every file be read.
    virtual std::optional<PlannedReading> counted(std::int64_t files, std::int64_t bytes)
    {
        (void)files;
        (void)bytes;
        return std::nullopt;
    }
    // Called by each reader thread when it starts.
    virtual std::unique_ptr<ContentReader> newReader() = 0;
    // Called once after every reader has ended (or been left behind), on the scan's own thread.
    // completed: the scan read every listed file.
    virtual void scanEnded(bool completed) = 0;
};

} // namespace qvx
