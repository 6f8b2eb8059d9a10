// The two passes of a scan.
#include "ScanWalker.h"

#include "DirectoryListing.h"
#include "FileReader.h"
#include "ScanPath.h"

#include <array>
#include <deque>

namespace qvx {

void ScanWalker::FoldersToSL(const std::filesystem::path& root, std::vector<std::filesystem::path>& list)
{
    m_state.BytesTotal = 0;
    m_state.FilesTotal = 0;
    list.clear();

    std::deque<std::filesystem::path> queue{root};
    DirectoryEntry entry;
    while (!queue.empty()) {
        // A folder reaches the list before it is listed, whether or not the listing opens.
        list.push_back(std::move(queue.front()));
        queue.pop_front();
        const std::filesystem::path folder = list.back();

        DirectoryListing listing(folder);
        while (listing.next(entry)) {
            switch (entry.kind) {
            case EntryKind::Folder:
                queue.push_back(ReturnPath(folder, entry.name));
                m_observer.folderQueued(queue.back());
                break;
            case EntryKind::File:
                m_state.BytesTotal += entry.size;
                ++m_state.FilesTotal;
                break;
            case EntryKind::Dots:
            case EntryKind::FolderLink:
            case EntryKind::Special:
                break;
            }
            m_observer.pumpEvents();
            if (m_state.StopRequested)
                return;
        }
    }
}

bool ScanWalker::ReadingPass()
{
    DirectoryEntry entry;
    // By index: the list is only read here, but handlers run inside pumpEvents.
    for (std::size_t i = 0; i < m_state.FolderList.size(); ++i) {
        const std::filesystem::path folder = m_state.FolderList[i];
        DirectoryListing listing(folder, ListingDetail::KindsOnly); // sizes were counted already
        while (listing.next(entry)) {
            if (entry.kind != EntryKind::File)
                continue;
            const std::filesystem::path file = ReturnPath(folder, entry.name);
            m_observer.fileStarted(file);
            readFile(file, OpenCheck::Listed); // the listing has just shown a regular file
            m_observer.progressChanged();
            if (m_state.StopRequested)
                return false;
        }
    }
    return true;
}

void ScanWalker::ReadAFile(const std::filesystem::path& file)
{
    readFile(file, OpenCheck::Verify);
}

void ScanWalker::readFile(const std::filesystem::path& file, OpenCheck check)
{
    FileReader reader;
    if (!reader.open(file, check)) {
        recordFailure(file); // not counted as processed
        return;
    }
    // Only a file that is not empty refreshes the gauge per block. When the open did not take
    // the size, the first block tells.
    std::int64_t size = reader.size();
    std::array<std::byte, BlockSize> buffer; // one buffer per file, never initialised: only read into
    bool failed = false;
    for (;;) {
        const std::int64_t count = reader.read(buffer);
        if (count < 0) {
            failed = true; // the failed block adds nothing
            break;
        }
        if (size < 0)
            size = count;
        m_state.BytesProcessed += count;
        if (size > 0)
            m_observer.progressChanged();
        m_observer.pumpEvents();
        if (count != static_cast<std::int64_t>(BlockSize) || m_state.StopRequested)
            break;
    }
    if (!reader.close())
        failed = true;
    if (failed)
        recordFailure(file);
    ++m_state.FilesProcessed;
    m_observer.fileProcessed();
}

void ScanWalker::recordFailure(const std::filesystem::path& file)
{
    ++m_state.FailureCount;
    m_observer.fileFailed(file);
}

} // namespace qvx
