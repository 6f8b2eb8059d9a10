// The counting pass of a scan: lists the tree breadth-first, counting files and their sizes.
#pragma once

#include "validator/core/FolderTree.h"
#include "validator/core/ListedFiles.h"
#include "validator/core/ScanObserver.h"
#include "validator/core/ScanState.h"

#include <filesystem>

namespace qvx {

class ScanWalker
{
public:
    // Both are borrowed for the walker's lifetime. Online-only files are counted as files when they
    // are to be read, apart otherwise.
    ScanWalker(ScanState& state, ScanObserver& observer, bool readOnlineOnly = false)
        : m_state(state), m_observer(observer), m_readOnlineOnly(readOnlineOnly)
    {
    }

    // Fills list with root and every subfolder (breadth-first, listing order) and sets FilesTotal
    // and BytesTotal. Folders that cannot be listed stay in the list and add nothing. Ends at once
    // when StopRequested is set after an entry. files, when given, gets the names of the files.
    void FoldersToSL(const std::filesystem::path& root, FolderTree& list, ListedFiles* files = nullptr);

private:
    ScanState& m_state;
    ScanObserver& m_observer;
    bool m_readOnlineOnly;
};

} // namespace qvx
