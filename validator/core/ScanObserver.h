// What a front end hears from a running scan, and where it may handle its own events.
#pragma once

#include <filesystem>

namespace qvx {

// Every hook runs on the scanning thread, between two steps of the scan. None is called per
// byte; pumpEvents and progressChanged are called per block, so they must stay cheap.
class ScanObserver
{
public:
    virtual ~ScanObserver() = default;

    // Enumeration: a subfolder has been queued.
    virtual void folderQueued(const std::filesystem::path& /*folder*/) {}
    // Reading: this file is about to be read.
    virtual void fileStarted(const std::filesystem::path& /*file*/) {}
    // Reading: the file failed to open or to read; FailureCount already counts it.
    virtual void fileFailed(const std::filesystem::path& /*file*/) {}
    // Reading: the file was opened and is done; FilesProcessed already counts it.
    virtual void fileProcessed() {}
    // Reading: BytesProcessed moved (after each block of a non-empty file, and after each file).
    virtual void progressChanged() {}
    // After every directory entry of the enumeration and every block read. The front end
    // handles its pending events here and may set StopRequested, which the scan tests next.
    virtual void pumpEvents() {}
};

} // namespace qvx
