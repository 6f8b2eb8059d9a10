#include "VersionCompare.h"

#include <cstddef>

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

} // namespace

int compareVersions(std::string_view a, std::string_view b)
{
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
        return 1;
    if (posB < b.size())
        return -1;
    return 0;
}

bool isUpdateAvailable(std::string_view offered, std::string_view installed)
{
    return compareVersions(offered, installed) > 0;
}
