// The figures of one scan: what was found, what has been read, and what failed.
#pragma once

#include <cstdint>

namespace qvx {

struct ScanState
{
    std::int32_t FilesTotal = 0;     // files found by the counting pass
    std::int32_t FilesProcessed = 0; // files opened by the reading pass
    std::int64_t BytesProcessed = 0; // bytes read so far
    std::int64_t BytesTotal = 0;     // sum of the sizes of the files found
    // What a plan that reads only a part of the tree will read of it (the catalogue's slice of the
    // oldest verified files); -1 without a plan, when every file found is to be read.
    std::int32_t FilesPlanned = -1;
    std::int64_t BytesPlanned = -1;
    std::int32_t FailureCount = 0; // files and folders that failed, as reported so far
    std::int32_t WarningCount = 0; // warnings (slow reads, short files), as reported so far
    // Folders on pseudo file systems (proc, sysfs...) passed over without being entered.
    std::int32_t SkippedFolders = 0;
    // FIFOs, sockets and devices found by the counting pass: never opened, so never read.
    std::int32_t SpecialFiles = 0;
    // Files that a sync client keeps online only (Windows), found by the counting pass and not read
    // (reading them would download them), unless the scan was asked to read them.
    std::int32_t OnlineOnlyFiles = 0;
    // Files that were read, but could not be read past the system's cache because their file
    // system refuses direct reads.
    std::int32_t CachedFiles = 0;
    // Set to end the counting pass early (tested after every entry).
    bool StopRequested = false;

    // What the scan's progress is measured against: what the plan reads, else everything found.
    std::int32_t filesToRead() const { return FilesPlanned >= 0 ? FilesPlanned : FilesTotal; }
    std::int64_t bytesToRead() const { return BytesPlanned >= 0 ? BytesPlanned : BytesTotal; }
};

} // namespace qvx
