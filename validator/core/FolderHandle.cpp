// Opening a tree's folders from their parents, with a few kept open.
#include "validator/core/FolderHandle.h"

#include <algorithm>

namespace qvx {

std::shared_ptr<const FolderHandle> FolderOpener::recent(std::size_t index)
{
    for (Recent& entry : m_recent) {
        if (entry.index == index) {
            entry.used = ++m_uses;
            return entry.handle;
        }
    }
    return nullptr;
}

void FolderOpener::keep(std::size_t index, std::shared_ptr<const FolderHandle> handle)
{
    if (m_recent.size() < RecentFolders) {
        m_recent.push_back({index, ++m_uses, std::move(handle)});
        return;
    }
    // The root stays: every reopening that finds no other open ancestor starts from it.
    auto oldest = std::min_element(m_recent.begin(), m_recent.end(), [](const Recent& a, const Recent& b) {
        return (a.index == 0 ? UINT64_MAX : a.used) < (b.index == 0 ? UINT64_MAX : b.used);
    });
    *oldest = {index, ++m_uses, std::move(handle)};
}

std::shared_ptr<const FolderHandle> FolderOpener::open(std::size_t index)
{
    if (std::shared_ptr<const FolderHandle> handle = recent(index))
        return handle;
    // Up to the nearest folder still open (or the root), then down again one name at a time.
    std::vector<std::size_t> down;
    std::shared_ptr<const FolderHandle> base;
    for (std::size_t at = index;;) {
        down.push_back(at);
        if (at == 0)
            break;
        at = m_tree.parent(at);
        if ((base = recent(at)))
            break;
    }
    for (auto at = down.rbegin(); at != down.rend(); ++at) {
        std::shared_ptr<const FolderHandle> opened = openOne(*at, base.get());
        if (!opened)
            return nullptr;
        keep(*at, opened);
        base = std::move(opened);
    }
    return base;
}

} // namespace qvx
