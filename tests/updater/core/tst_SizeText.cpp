// Size and time texts of the download progress.
// Covers updater/core/SizeText.cpp.
#include "updater/core/SizeText.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using wrenlift::BytesToSizeStr;
using wrenlift::SecsToTimeStr;

namespace {

struct SizeCase
{
    const char* label;
    std::int64_t size;
    std::string_view text;
};

constexpr SizeCase sizeCases[] = {
    {"0", 0, "0B"},
    {"999", 999, "999B"},
    {"1024 stays bytes", 1024, "1,024B"},
    {"1025", 1025, "1.0KB"},
    {"1280 half rounds up", 1280, "1.3KB"},
    {"1177 just below half", 1177, "1.1KB"},
    {"1178 just above half", 1178, "1.2KB"},
    {"1048576 stays KB", 1048576, "1,024.0KB"},
    {"1048577", 1048577, "1.00MB"},
    {"1073741824 stays MB", 1073741824, "1,024.00MB"},
    {"1073741825", 1073741825, "1.00GB"},
    {"5000000", 5000000, "4.77MB"},
    {"1.5 MB", 1572864, "1.50MB"},
    {"4.5 MB", 4718592, "4.50MB"},
    {"1.125 MB half rounds up", 1179648, "1.13MB"},
    {"rounding carries", 1048575, "1,024.0KB"},
    {"terabytes grouped", std::int64_t{5} * 1024 * 1024 * 1024 * 1024, "5,120.00GB"},
    {"largest", std::numeric_limits<std::int64_t>::max(), "8,589,934,592.00GB"},
    {"negative", -1234, "-1,234B"},
    {"most negative", std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808B"},
};

TEST(SizeText, bytesToSizeStr)
{
    for (const SizeCase& c : sizeCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(BytesToSizeStr(c.size, ',', '.'), c.text);
    }
}

TEST(SizeText, otherSeparators)
{
    EXPECT_EQ(BytesToSizeStr(1234567890123, '.', ','), "1.149,78GB");
    EXPECT_EQ(BytesToSizeStr(1234567, '\0', '.'), "1.18MB");
    // A locale's thousands separator may be a narrow no-break space, more than one byte in UTF-8.
    const std::string narrowNoBreakSpace = "\xE2\x80\xAF";
    EXPECT_EQ(BytesToSizeStr(12345678901, narrowNoBreakSpace, ","), "11,50GB");
    EXPECT_EQ(BytesToSizeStr(2000000000000, narrowNoBreakSpace, ","), "1" + narrowNoBreakSpace + "862,65GB");
}

// The rule itself is tested with the shared helper (tests/common/base); here only that the download's
// progress text uses it.
TEST(SizeText, secsToTimeStr)
{
    EXPECT_EQ(SecsToTimeStr(3661), "01:01:01");
    EXPECT_EQ(SecsToTimeStr(std::numeric_limits<std::int32_t>::max()), "596523:14:07");
    EXPECT_EQ(SecsToTimeStr(std::numeric_limits<std::int32_t>::min()), "00:00:00");
}

} // namespace
