/*
 * Compares strings without regard to case in ASCII only, for both narrow and UTF-16 text, by
 * folding each character pair with asciiLower.
 */
#include "common/base/AsciiText.h"

#include <algorithm>

namespace qvx {

namespace {

// The four-iterator std::equal returns false when the lengths differ, so "ab" never equals "ABC".
template <typename Char> bool sameFolded(std::basic_string_view<Char> a, std::basic_string_view<Char> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](Char x, Char y) { return asciiLower(x) == asciiLower(y); });
}

} // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return sameFolded(a, b);
}

bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    return sameFolded(a, b);
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    // The length test comes first, so substr never cuts a prefix longer than text.
    return text.size() >= prefix.size() && sameFolded(text.substr(0, prefix.size()), prefix);
}

} // namespace qvx
