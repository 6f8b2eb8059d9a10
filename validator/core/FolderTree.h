// The folders of a scan in breadth-first order, each kept as its parent's index and its own name,
// so that a queued folder costs a few bytes more than its name, however deep it lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace qvx {

class FolderTree
{
public:
    using Char = std::filesystem::path::value_type;

    // Forgets every folder and starts again from the root, kept exactly as typed (index 0).
    void reset(const std::filesystem::path& root);
    // Appends a subfolder of the folder at parent; returns its index.
    std::size_t add(std::size_t parent, std::basic_string_view<Char> name);

    // Keeps the first count folders only.
    void truncate(std::size_t count);

    std::size_t size() const { return m_nodes.size(); }
    bool empty() const { return m_nodes.empty(); }
    // The folder's full path: the root as typed, then the names joined as ReturnPath joins them.
    std::filesystem::path path(std::size_t index) const;
    // Bytes held, for the memory figures of the benchmark and the tests.
    std::size_t bytesHeld() const;
    // The folder's parent (the root is its own) and its own name (the root's is empty).
    std::size_t parent(std::size_t index) const { return m_nodes[index].parent; }
    std::basic_string_view<Char> name(std::size_t index) const;

private:
    struct Node
    {
        std::uint64_t nameEnd; // the name is m_names[previous node's nameEnd, nameEnd)
        std::uint32_t parent;
    };

    std::filesystem::path m_root;
    std::vector<Node> m_nodes;
    std::filesystem::path::string_type m_names;
};

} // namespace qvx
