// Version ordering of the update check, run by run, as a table.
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
};

constexpr Case cases[] = {
    {"last part higher", "1.0.0.9", "1.0.0.8", 1},
    {"equal is current", "1.0.0.8", "1.0.0.8", 0},
    {"1.10 after 1.9", "1.10", "1.9", 1},
    {"2.0 before 10.0", "2.0", "10.0", -1},
    {"more parts", "1.0.1", "1.0", 1},
    {"missing parts count as zero", "1.0", "1.0.0", 0},
    {"several zero parts", "2", "2.0.00.0", 0},
    {"a non-zero extra part counts", "2.0", "2.0.0.1", -1},
    {"zero part then text is more", "2.0.0a", "2.0", 1},
    {"trailing dot is not a zero part", "2.0.", "2.0", 1},
    {"lower case after capital", "1.0b", "1.0B", 1},
    {"installed with trailing blank", "1.0", "1.0 ", 0},
    {"blanks around both", "\t2.0 ", " 2.0\r\n", 0},
    {"leading blank is no version", "2.1", " 2.0", 1},
    {"v before the first digit", "v2.0", "3.0", -1},
    {"V before the first digit", "V3.0", "2.0", 1},
    {"v with zero parts and blanks", " v2.0.0 ", "2.0", 0},
    {"v not before a digit stays", "version", "v", 1},
    {"lone v stays", "v", "", 1},
    {"leading zeros ignored", "1.01", "1.1", 0},
    {"zero run and zeros", "1.000", "1.0", 0},
    {"numbers past 64 bits", "1.100000000000000000000000", "1.99999999999999999999999", 1},
    {"text run compares bytes", "1.0 beta", "1.0 alpha", 1},
    {"text run, prefix is less", "1.0-rc", "1.0-rc.1", -1},
    {"digit against text run by bytes", "1.0a", "1.0.1", 1},
    {"bytes unsigned", "1.\xC3\xA9", "1.z", 1},
    {"empty before anything", "", "0", -1},
    {"both empty", "", "", 0},
    {"something over empty", "1", "", 1},
};

int sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(VersionCompare, ordersRunByRun)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(sign(compareVersions(c.offered, c.installed)), c.order);
        EXPECT_EQ(sign(compareVersions(c.installed, c.offered)), -c.order);
        EXPECT_EQ(isUpdateAvailable(c.offered, c.installed), c.order > 0);
    }
}

} // namespace
