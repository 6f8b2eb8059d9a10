// The names of the files that the counting pass found in each folder, kept compactly (one text
// of names for the whole tree, and where each folder's end), so that the reading pass can tell
// which of them are gone by the time it lists the folder again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qvx {

class ListedFiles
{
public:
    using Char = std::filesystem::path::value_type;
    using Name = std::basic_string_view<Char>;

    void clear();
    // Adds a file of the folder at index. Folders are added in the order of their indexes: a
    // folder's files all come before those of any later folder.
    void add(std::size_t folder, Name name);
    // Adds several files of the folder at once: each name followed by a NUL.
    void addTerminated(std::size_t folder, std::basic_string_view<Char> names);
    // The files of the folder at index, in the order they were added.
    std::vector<Name> names(std::size_t folder) const;
    // Bytes held, for the memory figures.
    std::size_t bytesHeld() const;

private:
    // Ends the names of every folder before folder.
    void reach(std::size_t folder);

    std::basic_string<Char> m_names;   // each name followed by a NUL, which no name holds
    std::vector<std::uint64_t> m_ends; // m_ends[i]: end of the names of folder i
};

// One folder's files as counted, ticked off as the folder is listed again; what is left at the end
// is gone since it was counted. Listings of an unchanged folder come in the same order, which
// costs one comparison per name; only once the orders part is the rest put in a set.
class VanishedFiles
{
public:
    explicit VanishedFiles(std::vector<ListedFiles::Name> counted) : m_counted(std::move(counted)) {}

    void seen(ListedFiles::Name name);
    // An entry listed now that is not a file (a folder, a link to one, a device...): when it was
    // a file counted here, it is no file any more.
    void seenOther(ListedFiles::Name name) { seenNotRead(name, true); }
    // A file listed now that is not to be read (one kept online only): when it was counted here,
    // it is still there, whether or not it was counted.
    void seenUnread(ListedFiles::Name name) { seenNotRead(name, false); }
    // The files counted and not seen, in the order counted.
    std::vector<ListedFiles::Name> vanished() const;
    // The files counted that are something else now, in the order listed.
    const std::vector<ListedFiles::Name>& noFilesAnyMore() const { return m_otherKind; }

private:
    void seenNotRead(ListedFiles::Name name, bool otherKind);

    std::vector<ListedFiles::Name> m_counted;
    std::size_t m_next = 0; // while in step: the counted files before it have been seen
    bool m_inStep = true;
    std::unordered_set<ListedFiles::Name> m_unseen; // once out of step: those from m_next on not seen
    std::vector<ListedFiles::Name> m_otherKind;
};

} // namespace qvx
