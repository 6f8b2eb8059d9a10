// The counting pass.
#include "validator/core/ScanWalker.h"

#include "validator/core/DirectoryListing.h"
#include "validator/core/EntryAttributes.h"
#include "validator/core/FolderHandle.h"
#include "validator/core/ScanPath.h"

#include <optional>

namespace qvx {

void ScanWalker::FoldersToSL(const std::filesystem::path& root, FolderTree& list, ListedFiles* files)
{
    if (files)
        files->clear();
    m_state.BytesTotal = 0;
    m_state.SkippedFolders = 0;
    m_state.SpecialFiles = 0;
    m_state.OnlineOnlyFiles = 0;
    m_state.FilesTotal = 0;
    // The list is its own queue: the folders after the one being listed are those still to list.
    // A folder reaches it before it is listed, whether or not the listing opens.
    list.reset(root);
    DirectoryEntry entry;
    FolderOpener opener(list);
    for (std::size_t next = 0; next < list.size(); ++next) {
        const std::filesystem::path folder = list.path(next);
        const std::shared_ptr<const FolderHandle> handle = opener.open(next);
        if (!handle)
            continue;
        DirectoryListing listing(*handle);
        if (listing.passedOver())
            ++m_state.SkippedFolders;
        while (listing.next(entry)) {
            switch (kindToScan(entry.kind, m_readOnlineOnly)) {
            case EntryKind::Folder:
                list.add(next, entry.name);
                m_observer.folderQueued(ReturnPath(folder, entry.name));
                break;
            case EntryKind::File:
                m_state.BytesTotal += entry.size;
                ++m_state.FilesTotal;
                if (files)
                    files->add(next, entry.name);
                break;
            case EntryKind::Special:
                ++m_state.SpecialFiles;
                break;
            case EntryKind::OnlineOnly:
                ++m_state.OnlineOnlyFiles;
                break;
            case EntryKind::Dots:
            case EntryKind::FolderLink:
                break;
            }
            m_observer.pumpEvents();
            if (m_state.StopRequested) {
                list.truncate(next + 1); // the folders still queued are dropped
                return;
            }
        }
    }
}

} // namespace qvx
