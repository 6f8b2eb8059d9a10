// Joining the scan's paths exactly as typed: no normalising, no doubled separator.
#pragma once

#include <filesystem>
#include <string_view>

namespace qvx {

// True when the last suffix.size() characters of text equal suffix exactly (case-sensitive).
// An empty suffix always matches; a text shorter than the suffix never does.
template <typename Char>
bool StringEndsWith(std::basic_string_view<Char> text, std::basic_string_view<Char> suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// folder + name when folder already ends with the platform's separator ("\" on Windows,
// "/" elsewhere), else folder + separator + name. The folder text is kept as it is.
std::filesystem::path ReturnPath(const std::filesystem::path& folder,
                                 std::basic_string_view<std::filesystem::path::value_type> name);

// True when the path exists and is a folder (a link to a folder counts).
bool FolderExists(const std::filesystem::path& folder);

} // namespace qvx
