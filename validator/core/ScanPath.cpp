// Joining the scan's paths exactly as typed.
#include "validator/core/ScanPath.h"

namespace qvx {

// The text is built directly so the folder stays exactly as typed: "/data" plus "a.txt" gives
// "/data/a.txt", "/data/" gives the same, and an empty folder gives "/a.txt".
std::filesystem::path ReturnPath(const std::filesystem::path& folder,
                                 std::basic_string_view<std::filesystem::path::value_type> name)
{
    using Char = std::filesystem::path::value_type;
    constexpr Char separator = std::filesystem::path::preferred_separator;
    std::filesystem::path::string_type text;
    text.reserve(folder.native().size() + name.size() + 1);
    text = folder.native();
    if (!StringEndsWith(std::basic_string_view<Char>(text), std::basic_string_view<Char>(&separator, 1)))
        text += separator;
    text += name;
    return std::filesystem::path(std::move(text));
}

bool FolderExists(const std::filesystem::path& folder)
{
    std::error_code error;
    // The error_code overload turns a missing or unreachable path into false instead of an
    // exception.
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

} // namespace qvx
