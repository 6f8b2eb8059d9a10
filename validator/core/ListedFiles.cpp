// Compact lists of file names per folder.
#include "validator/core/ListedFiles.h"

namespace qvx {

void ListedFiles::clear()
{
    m_names.clear();
    // shrink_to_fit also gives the memory back, so bytesHeld falls to almost nothing after a
    // clear.
    m_names.shrink_to_fit();
    m_ends.clear();
    m_ends.shrink_to_fit();
}

void ListedFiles::reach(std::size_t folder)
{
    // Each folder before folder that has no end yet gets the current end, which makes its range
    // empty: with ends [5] and folder 3, folders 1 and 2 both end at 5.
    while (m_ends.size() < folder)
        m_ends.push_back(m_names.size());
}

void ListedFiles::add(std::size_t folder, Name name)
{
    reach(folder);
    m_names.append(name);
    m_names.push_back(Char{});
    // A folder's first name adds its end. Later names move that end, so folder must be the last
    // one with an end.
    if (m_ends.size() == folder)
        m_ends.push_back(m_names.size());
    else
        m_ends[folder] = m_names.size();
}

void ListedFiles::addTerminated(std::size_t folder, std::basic_string_view<Char> names)
{
    // An empty run adds no end; a later reach gives this folder an empty range.
    if (names.empty())
        return;
    reach(folder);
    m_names.append(names);
    if (m_ends.size() == folder)
        m_ends.push_back(m_names.size());
    else
        m_ends[folder] = m_names.size();
}

std::vector<ListedFiles::Name> ListedFiles::names(std::size_t folder) const
{
    std::vector<Name> names;
    if (folder >= m_ends.size())
        return names;
    // A folder's names start where the previous folder's end: with names a, bc, d and ends [5, 7],
    // folder 1 spans 5 to 7 and yields d.
    std::size_t at = folder == 0 ? 0 : m_ends[folder - 1];
    const std::size_t end = m_ends[folder];
    const Name all(m_names);
    while (at < end) {
        const std::size_t stop = all.find(Char{}, at);
        names.push_back(all.substr(at, stop - at));
        at = stop + 1;
    }
    return names;
}

std::size_t ListedFiles::bytesHeld() const
{
    // Capacity, not size, since that is what stays allocated.
    return m_names.capacity() * sizeof(Char) + m_ends.capacity() * sizeof(std::uint64_t);
}

void VanishedFiles::seen(ListedFiles::Name name)
{
    if (m_inStep) {
        if (m_next < m_counted.size() && m_counted[m_next] == name) {
            ++m_next;
            return;
        }
        // Once out of step it stays out: every counted name from m_next on goes into the set, then
        // this name leaves it. Counted a, b, c seen as a, c leaves b unseen.
        m_inStep = false;
        m_unseen.insert(m_counted.begin() + static_cast<std::ptrdiff_t>(m_next), m_counted.end());
    }
    m_unseen.erase(name);
}

void VanishedFiles::seenNotRead(ListedFiles::Name name, bool otherKind)
{
    // Folders and the like are listed among the files; only a counted file's name breaks the step.
    if (m_inStep) {
        if (m_next < m_counted.size() && m_counted[m_next] == name) {
            ++m_next;
            if (otherKind)
                m_otherKind.push_back(m_counted[m_next - 1]);
        }
        return;
    }
    const auto found = m_unseen.find(name);
    if (found != m_unseen.end()) {
        if (otherKind)
            m_otherKind.push_back(*found);
        m_unseen.erase(found);
    }
}

std::vector<ListedFiles::Name> VanishedFiles::vanished() const
{
    std::vector<ListedFiles::Name> gone;
    for (std::size_t i = m_next; i < m_counted.size(); ++i) {
        // In step, no counted file from m_next on was reached; out of step, only those still in
        // the set count.
        if (m_inStep || m_unseen.count(m_counted[i]))
            gone.push_back(m_counted[i]);
    }
    return gone;
}

} // namespace qvx
