#include "updater/core/VersionCompare.h"

#include <cstddef>

namespace wrenlift {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns the run starting at pos and moves pos past it.
std::string_view nextRun(std::string_view text, std::size_t& pos)
{
    const std::size_t start = pos;
    const bool digits = isDigit(text[pos]);
    while (pos < text.size() && isDigit(text[pos]) == digits)
        ++pos;
    return text.substr(start, pos - start);
}

int compareBytes(std::string_view a, std::string_view b)
{
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Digit runs of any length: without their leading zeros, the longer one is the larger number,
// and runs of equal length order like their bytes.
int compareNumbers(std::string_view a, std::string_view b)
{
    const auto stripZeros = [](std::string_view run) {
        const std::size_t first = run.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view{} : run.substr(first);
    };
    a = stripZeros(a);
    b = stripZeros(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return compareBytes(a, b);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// What people and PAD files write around a version does not change it: surrounding blanks, and a "v"
// in front of the first digit ("v2.0" is 2.0).
std::string_view normalised(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    if (text.size() > 1 && (text.front() == 'v' || text.front() == 'V') && isDigit(text[1]))
        text.remove_prefix(1);
    return text;
}

// A tail of further ".0" parts adds nothing: "2.0.0" is the same version as "2.0".
bool onlyZeroParts(std::string_view tail)
{
    std::size_t pos = 0;
    while (pos < tail.size()) {
        if (tail[pos] != '.' || pos + 1 >= tail.size() || !isDigit(tail[pos + 1]))
            return false;
        ++pos;
        while (pos < tail.size() && isDigit(tail[pos])) {
            if (tail[pos] != '0')
                return false;
            ++pos;
        }
    }
    return true;
}

} // namespace

int compareVersions(std::string_view a, std::string_view b)
{
    a = normalised(a);
    b = normalised(b);
    std::size_t posA = 0;
    std::size_t posB = 0;
    while (posA < a.size() && posB < b.size()) {
        const std::string_view runA = nextRun(a, posA);
        const std::string_view runB = nextRun(b, posB);
        const int order = isDigit(runA.front()) && isDigit(runB.front()) ? compareNumbers(runA, runB)
                                                                         : compareBytes(runA, runB);
        if (order != 0)
            return order;
    }
    if (posA < a.size())
        return onlyZeroParts(a.substr(posA)) ? 0 : 1;
    if (posB < b.size())
        return onlyZeroParts(b.substr(posB)) ? 0 : -1;
    return 0;
}

bool isUpdateAvailable(std::string_view offered, std::string_view installed)
{
    return compareVersions(offered, installed) > 0;
}

} // namespace wrenlift
