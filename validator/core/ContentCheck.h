// A seam through which something beside the scan sees the content of every file as the readers read
// it (a catalogue of content hashes, say), without the scan knowing what it does with it.
#pragma once

#include "validator/core/ScanFinding.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace qvx {

// What identifies a file's version without reading it.
struct FileIdentity
{
    std::int64_t size = 0;
    // Last modification, nanoseconds since the Unix epoch.
    std::int64_t modifiedNs = 0;
};

// One per reader thread, used by that thread only.
class ContentReader
{
public:
    virtual ~ContentReader() = default;
    // A file has been opened for reading; identity as the open file tells it.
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
    // Called by each reader thread when it starts.
    virtual std::unique_ptr<ContentReader> newReader() = 0;
    // Called once after every reader has ended (or been left behind), on the scan's own thread.
    // completed: the scan read every listed file.
    virtual void scanEnded(bool completed) = 0;
};

} // namespace qvx
