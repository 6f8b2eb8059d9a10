// What the counting pass tells the one who runs it, between two of its steps.
#pragma once

#include <filesystem>

namespace qvx {

// Every hook runs on the counting thread. pumpEvents runs after every directory entry, so it must
// stay cheap.
class ScanObserver
{
public:
    virtual ~ScanObserver() = default;

    // A subfolder has been queued.
    virtual void folderQueued(const std::filesystem::path& /*folder*/) {}
    // After every directory entry: the counts are up to date, and StopRequested may be set here,
    // which the pass tests next.
    virtual void pumpEvents() {}
};

} // namespace qvx
