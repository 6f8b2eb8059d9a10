// Folders as parent index and name.
#include "validator/core/FolderTree.h"

#include "validator/core/ScanPath.h"

#include <limits>
#include <stdexcept>

namespace qvx {

void FolderTree::reset(const std::filesystem::path& root)
{
    m_root = root;
    m_nodes.clear();
    // shrink_to_fit gives back the memory of a previous scan, not just its contents.
    m_nodes.shrink_to_fit();
    m_names.clear();
    m_names.shrink_to_fit();
    // The root's name ends at 0 (it is empty) and its parent is itself.
    m_nodes.push_back({0, 0});
}

std::size_t FolderTree::add(std::size_t parent, std::basic_string_view<Char> name)
{
    // Parents are stored in 32 bits, so the count stays below the uint32 maximum.
    if (m_nodes.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many folders");
    // Names are concatenated with no separator; each node records only where its own name ends.
    m_names.append(name);
    m_nodes.push_back({m_names.size(), static_cast<std::uint32_t>(parent)});
    return m_nodes.size() - 1;
}

void FolderTree::truncate(std::size_t count)
{
    // A count of 0 would drop the root, and counts at or above size() have nothing to remove, so
    // neither changes anything.
    if (count == 0 || count >= m_nodes.size())
        return;
    m_nodes.resize(count);
    m_names.resize(m_nodes.back().nameEnd);
}

std::basic_string_view<FolderTree::Char> FolderTree::name(std::size_t index) const
{
    if (index == 0)
        return {};
    // Example: names "ab" then "cde" give nameEnds 2 and 5, so index 2 spans [2, 5), which is
    // "cde".
    const std::size_t begin = m_nodes[index - 1].nameEnd;
    return std::basic_string_view<Char>(m_names).substr(begin, m_nodes[index].nameEnd - begin);
}

std::filesystem::path FolderTree::path(std::size_t index) const
{
    if (index == 0)
        return m_root;
    // Names from the folder up to the root's child, then joined from the top down.
    std::vector<std::uint32_t> chain;
    // The walk stops at index 0, the root, which is its own parent.
    for (std::size_t at = index; at != 0; at = m_nodes[at].parent)
        chain.push_back(static_cast<std::uint32_t>(at));
    constexpr Char separator = std::filesystem::path::preferred_separator;
    std::filesystem::path::string_type text = m_root.native();
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        // A separator is added only when the text does not already end with one, so a root like
        // "/" is not doubled.
        if (!StringEndsWith(std::basic_string_view<Char>(text), std::basic_string_view<Char>(&separator, 1)))
            text += separator;
        text += name(*at);
    }
    return std::filesystem::path(std::move(text));
}

std::size_t FolderTree::bytesHeld() const
{
    return m_nodes.capacity() * sizeof(Node) + m_names.capacity() * sizeof(Char);
}

} // namespace qvx
