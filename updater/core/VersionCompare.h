// Ordering of version texts for the update check: run-by-run, so that 1.10 is newer than 1.9.
#pragma once

#include <string_view>

namespace wrenlift {

// Blanks around either text, and a "v" or "V" right before its first digit, are ignored first. Then it
// splits both texts into runs of ASCII digits and runs of other bytes and compares them pairwise:
// two digit runs by numeric value (any length, leading zeros ignored), any other pair byte by byte
// (unsigned, a run that is the beginning of the other is less). When every compared pair is equal,
// the text with more runs is the greater, unless all it has more is ".0" parts ("2.0.0" equals "2.0").
// Returns <0, 0 or >0.
int compareVersions(std::string_view a, std::string_view b);

// True when the offered version is strictly greater than the installed one.
bool isUpdateAvailable(std::string_view offered, std::string_view installed);

} // namespace wrenlift
