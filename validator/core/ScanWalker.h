// The two passes of a scan: count the tree breadth-first, then read every file in 16384-byte blocks.
#pragma once

#include "FileReader.h"
#include "ScanObserver.h"
#include "ScanState.h"

#include <filesystem>
#include <vector>

namespace qvx {

class ScanWalker
{
public:
    // Both are borrowed for the walker's lifetime.
    ScanWalker(ScanState& state, ScanObserver& observer) : m_state(state), m_observer(observer) {}

    // Enumeration pass: fills list with root and every subfolder (breadth-first, listing order)
    // and sets FilesTotal and BytesTotal. Folders that cannot be listed stay in the list and add
    // nothing. Ends at once when StopRequested is set after an entry.
    void FoldersToSL(const std::filesystem::path& root, std::vector<std::filesystem::path>& list);

    // Reading pass over state.FolderList: lists each folder again and reads its files.
    // False when it ended because StopRequested was set after a file.
    bool ReadingPass();

    // Reads one file to its end (or to a Stop), updating the counters; at most one failure.
    void ReadAFile(const std::filesystem::path& file);

private:
    void readFile(const std::filesystem::path& file, OpenCheck check);
    void recordFailure(const std::filesystem::path& file);

    ScanState& m_state;
    ScanObserver& m_observer;
};

} // namespace qvx
