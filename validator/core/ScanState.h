// The counters, folder list and stop flag of one scan, shared by the scan and its front end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qvx {

struct ScanState
{
    // The root as typed, then every subfolder found, breadth-first.
    std::vector<std::filesystem::path> FolderList;
    std::int32_t FilesTotal = 0;     // files found by the enumeration pass
    std::int32_t FilesProcessed = 0; // files opened by the reading pass
    std::int64_t BytesProcessed = 0; // bytes read so far
    std::int64_t BytesTotal = 0;     // sum of the sizes of the files found
    std::int32_t FailureCount = 0;   // files that failed to open or to read
    // Set by the front end (typically from ScanObserver::pumpEvents) to end the scan early.
    bool StopRequested = false;
};

} // namespace qvx
