// Version ordering of the update check, numbers then pre-release tags then the rest, as a table.
// Covers updater/core/VersionCompare.cpp.
#include "updater/core/VersionCompare.h"

#include <gtest/gtest.h>

using wrenlift::compareVersions;
using wrenlift::isUpdateAvailable;

namespace {

struct Case
{
    const char* label;
    std::string_view offered;
    std::string_view installed;
    int order;
    // One row of the version table: the expected sign of comparing offered against installed,
    // which the test also checks in reverse and against the update verdict.
    bool noUpdate = false; // the offered text is never an update, whatever the order
};

// Each order must be -1, 0 or 1, since it is compared with sign() of the result. Rows are
// symmetric by construction: swapping offered and installed must negate the order. In "numbers
// past 64 bits", a 24-digit part must beat a 23-digit one, so parts too long for any fixed-width
// integer still order by value.
constexpr Case cases[] = {
    {"last part higher", "1.0.0.9", "1.0.0.8", 1},
    {"equal is current", "1.0.0.8", "1.0.0.8", 0},
    {"1.10 after 1.9", "1.10", "1.9", 1},
    {"2.0 before 10.0", "2.0", "10.0", -1},
    {"more parts", "1.0.1", "1.0", 1},
    {"missing parts count as zero", "1.0", "1.0.0", 0},
    {"several zero parts", "2", "2.0.00.0", 0},
    {"a non-zero extra part counts", "2.0", "2.0.0.1", -1},
    {"zero part then text is more", "2.0.0x", "2.0", 1},
    {"trailing dot is not a zero part", "2.0.", "2.0", 1},
    {"lower case after capital", "1.0x", "1.0X", 1},
    {"installed with trailing blank", "1.0", "1.0 ", 0},
    {"blanks around both", "\t2.0 ", " 2.0\r\n", 0},
    {"leading blank is no version", "2.1", " 2.0", 1},
    {"v before the first digit", "v2.0", "3.0", -1},
    {"V before the first digit", "V3.0", "2.0", 1},
    {"v with zero parts and blanks", " v2.0.0 ", "2.0", 0},
    {"v not before a digit stays", "version", "v", 1, true},
    {"lone v stays", "v", "", 1, true},
    {"leading zeros ignored", "1.01", "1.1", 0},
    {"zero run and zeros", "1.000", "1.0", 0},
    {"numbers past 64 bits", "1.100000000000000000000000", "1.99999999999999999999999", 1},
    {"text run compares bytes", "1.0 beta", "1.0 alpha", 1},
    {"text run, prefix is less", "1.0-rc", "1.0-rc.1", -1},
    {"more numbers before any text", "1.0x", "1.0.1", -1},
    {"bytes unsigned", "1.\xC3\xA9", "1.z", 1},
    {"empty before anything", "", "0", -1},
    {"both empty", "", "", 0},
    {"something over empty", "1", "", 1},
    // Pre-releases come before their release, in the order alpha, beta, rc.
    {"rc before its release", "2.0-rc1", "2.0", -1},
    {"release after its rc", "2.0", "2.0-rc1", 1},
    {"beta before release", "2.0-beta", "2.0", -1},
    {"b with a number, no separator", "2.0b1", "2.0", -1},
    {"rc after a blank, capitals", "2.0 RC", "2.0", -1},
    {"a is alpha, after zero parts", "2.0.0a", "2.0", -1},
    {"pre is rc", "2.0.pre2", "2.0-rc2", 0},
    {"alpha before beta", "2.0-alpha", "2.0-beta", -1},
    {"beta before rc", "2.0-beta9", "2.0-rc1", -1},
    {"tag numbers by value", "2.0-rc10", "2.0-rc9", 1},
    {"missing tag number is 0", "2.0-rc", "2.0-rc.0", 0},
    {"separators do not matter", "2.0-beta-1", "2.0 b1", 0},
    {"spellings of the same tag", "2.0a", "2.0.ALPHA", 0},
    {"pre-release with zero parts", "2.0.0-rc1", "2.0-rc1", 0},
    {"pre-release of a later version", "2.1-alpha", "2.0", 1},
    {"later pre-release of a later number", "2.0.1-rc1", "2.0", 1},
    {"v and a tag", "v2.0-rc1", "2.0", -1},
    {"unknown tag orders by bytes", "2.0-preview", "2.0", 1},
    {"tag number not digits", "2.0-rc1x", "2.0", 1},
    // A text without an ASCII digit orders, but is never offered as an update.
    {"no digits at all", "latest", "", 1, true},
    {"no digits before a version", "latest", "2.0", -1},
    {"full-width digits are no digits", "\xEF\xBC\x93.\xEF\xBC\x90", "", 1, true},
};

// Folds any comparison result into -1, 0 or 1, because compareVersions may return any magnitude: 5
// gives 1 - 0 = 1, -3 gives 0 - 1 = -1, and 0 gives 0.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Each row is checked three ways. The forward sign must match, the reverse sign must be its
// negation, and an update must be reported only for a positive order on a row not marked noUpdate.
// For example, "2.0-rc1" against "2.0" must give -1, the reverse must give 1, and no update.
TEST(VersionCompare, ordersNumbersThenTags)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(sign(compareVersions(c.offered, c.installed)), c.order);
        EXPECT_EQ(sign(compareVersions(c.installed, c.offered)), -c.order);
        // The check uses the same arguments as the forward comparison. So "lone v stays" orders
        // above an empty installed text yet must still give no update.
        EXPECT_EQ(isUpdateAvailable(c.offered, c.installed), c.order > 0 && !c.noUpdate);
    }
}

} // namespace
