// Ordering of version texts for the update check: number by number, so that 1.10 is newer than 1.9, and
// a pre-release before its release, so that 2.0-rc1 is older than 2.0.
#pragma once

#include <string_view>

namespace wrenlift {

// Blanks around either text, and a "v" or "V" right before its first digit, are ignored first. Each
// text then starts with its numbers: runs of ASCII digits joined by single dots, compared number by
// number by value (any length, leading zeros ignored; missing numbers count as 0, so "2.0.0" equals
// "2.0"). When the numbers are equal, what follows them decides: nothing is the release; a pre-release
// tag (alpha or a, beta or b, rc or pre, in any letter case, after "-", ".", a blank or nothing, with an
// optional number after the same separators) comes before it, alpha < beta < rc, then by the tag's
// number. Anything else after the numbers is split into runs of digits and runs of other bytes, compared
// pairwise: digit runs by value, others byte by byte (unsigned, a run that begins the other is less);
// the text with more runs is the greater unless all it has more is ".0" parts.
// Returns <0, 0 or >0.
int compareVersions(std::string_view a, std::string_view b);

// True when the text has an ASCII digit: one without any ("latest") is no version to update to.
bool hasVersionNumber(std::string_view version);

// True when the offered version has a number and is strictly greater than the installed one.
bool isUpdateAvailable(std::string_view offered, std::string_view installed);

} // namespace wrenlift
