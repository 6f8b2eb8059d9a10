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

// Runs of digits and other bytes, pairwise; the text with more runs is the greater unless all it has
// more is ".0" parts.
int compareRunByRun(std::string_view a, std::string_view b)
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
        return onlyZeroParts(a.substr(posA)) ? 0 : 1;
    if (posB < b.size())
        return onlyZeroParts(b.substr(posB)) ? 0 : -1;
    return 0;
}

// The numbers of a version ("2.0.1"): digit runs joined by single dots, from the start.
std::size_t numbersLength(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        while (pos < text.size() && isDigit(text[pos]))
            ++pos;
        if (pos + 1 < text.size() && text[pos] == '.' && isDigit(text[pos + 1]))
            ++pos;
    }
    return pos;
}

bool isTagSeparator(char c)
{
    return c == '-' || c == '.' || c == ' ';
}

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithWord(std::string_view text, std::string_view word)
{
    if (text.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lowered(text[i]) != word[i])
            return false;
    }
    return true;
}

// What follows the numbers: nothing (a release), a pre-release tag with an optional number, or
// anything else, which orders run by run.
struct Stage
{
    int rank = releaseRank;
    std::string_view number; // the tag's number, digits only; empty counts as 0
    bool known = true;

    static constexpr int releaseRank = 3;
};

// The tags from the longest spelling down, so that "beta" is not read as "b" followed by "eta".
struct Tag
{
    std::string_view word;
    int rank;
};
constexpr Tag preReleaseTags[] = {
    {"alpha", 0}, {"beta", 1}, {"pre", 2}, {"rc", 2}, {"a", 0}, {"b", 1},
};

Stage stageOf(std::string_view tail)
{
    if (tail.empty())
        return {};
    if (isTagSeparator(tail.front()))
        tail.remove_prefix(1);
    for (const Tag& tag : preReleaseTags) {
        if (!startsWithWord(tail, tag.word))
            continue;
        std::string_view number = tail.substr(tag.word.size());
        if (!number.empty() && isTagSeparator(number.front()) && number.size() > 1)
            number.remove_prefix(1);
        bool digitsOnly = true;
        for (const char c : number)
            digitsOnly = digitsOnly && isDigit(c);
        if (digitsOnly)
            return {tag.rank, number, true};
    }
    return {Stage::releaseRank, {}, false};
}

} // namespace

int compareVersions(std::string_view a, std::string_view b)
{
    a = normalised(a);
    b = normalised(b);
    const std::size_t numbersA = numbersLength(a);
    const std::size_t numbersB = numbersLength(b);
    if (const int order = compareRunByRun(a.substr(0, numbersA), b.substr(0, numbersB)); order != 0)
        return order;
    const Stage stageA = stageOf(a.substr(numbersA));
    const Stage stageB = stageOf(b.substr(numbersB));
    if (numbersA == 0 || numbersB == 0 || !stageA.known || !stageB.known)
        return compareRunByRun(a.substr(numbersA), b.substr(numbersB));
    if (stageA.rank != stageB.rank)
        return stageA.rank < stageB.rank ? -1 : 1;
    return compareNumbers(stageA.number, stageB.number);
}

bool hasVersionNumber(std::string_view version)
{
    for (const char c : version) {
        if (isDigit(c))
            return true;
    }
    return false;
}

bool isUpdateAvailable(std::string_view offered, std::string_view installed)
{
    return hasVersionNumber(offered) && compareVersions(offered, installed) > 0;
}

} // namespace wrenlift
