// ASCII-only case folding, for names that protocols and file formats define in ASCII (HTML tags, version
// resource keys, option names): unlike a locale's folding, it never changes with the user's language.
#pragma once

#include <string_view>

namespace qvx {

// 'A'..'Z' become 'a'..'z'; every other character, ASCII or not, stays as it is.
template <typename Char> constexpr Char asciiLower(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

} // namespace qvx
