// The Qt-free text rules that both programs share: durations as hh:mm:ss and ASCII case folding. Built
// natively and for Windows from the same sources.
// Covers common/base/TimeText.cpp, common/base/AsciiText.cpp.
#include "common/base/AsciiText.h"
#include "common/base/TimeText.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string_view>

namespace {

// Each row gives a count and its expected text, and SCOPED_TRACE puts the row's label into any
// failure message.
TEST(TimeText, hoursMinutesSeconds)
{
    struct Case
    {
        const char* label;
        std::int64_t seconds;
        std::string_view text;
    };
    // Two worked rows: 2147483647 is 596523 hours (2147482800 seconds) plus 847 seconds, which is
    // 14 minutes and 7 seconds; 1 << 40 is 1099511627776, which is 305419896 hours (1099511625600)
    // plus 2176 seconds, which is 36 minutes and 16 seconds.
    constexpr Case cases[] = {
        {"0", 0, "00:00:00"},
        {"59", 59, "00:00:59"},
        {"60", 60, "00:01:00"},
        {"61", 61, "00:01:01"},
        {"3599", 3599, "00:59:59"},
        {"3600", 3600, "01:00:00"},
        {"3661", 3661, "01:01:01"},
        {"3725", 3725, "01:02:05"},
        {"hours do not wrap at 24", 86400, "24:00:00"},
        {"100 hours are not cut", 360000, "100:00:00"},
        {"largest 32-bit count", std::numeric_limits<std::int32_t>::max(), "596523:14:07"},
        {"beyond 32 bits", std::int64_t{1} << 40, "305419896:36:16"},
        {"negative shows zero", -5, "00:00:00"},
        {"most negative 32-bit", std::numeric_limits<std::int32_t>::min(), "00:00:00"},
        {"most negative", std::numeric_limits<std::int64_t>::min(), "00:00:00"},
    };
    // The most negative 64-bit count is clamped to zero before any division, so that row cannot
    // overflow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(qvx::hoursMinutesSeconds(c.seconds), c.text);
    }
}

// asciiLower is constexpr, so these checks run at compile time, for both char and char16_t.
TEST(AsciiText, foldsOnlyAsciiLetters)
{
    static_assert(qvx::asciiLower('A') == 'a' && qvx::asciiLower('Z') == 'z');
    // '@' and '[' lie just before 'A' and just after 'Z', so a range check must exclude both.
    static_assert(qvx::asciiLower('@') == '@' && qvx::asciiLower('[') == '[' && qvx::asciiLower('a') == 'a');
    // Letters outside ASCII keep their case, whatever the user's language: "İ" is no "i".
    static_assert(qvx::asciiLower(u'\u00C4') == u'\u00C4' && qvx::asciiLower(u'\u0130') == u'\u0130');
    // A byte above 0x7F, as in UTF-8 text, stays unchanged whether char is signed or not.
    static_assert(qvx::asciiLower(char(0xC4)) == char(0xC4));
}

// Each row is checked both ways round, so the comparison must be symmetric; texts that differ only
// in length must compare unequal.
TEST(AsciiText, equalsIgnoringAsciiCase)
{
    struct Case
    {
        std::u16string_view a;
        std::u16string_view b;
        bool equal;
    };
    constexpr Case cases[] = {
        {u"FileVersion", u"fileversion", true},
        {u"FILEVERSION", u"FileVersion", true},
        {u"", u"", true},
        {u"FileVersion", u"FileVersio", false},
        {u"FileVersion", u"FileVersion ", false},
        {u"\u00C4", u"\u00E4", false}, // no folding outside ASCII
        {u"[", u"{", false},           // 0x5B and 0x7B differ by the case bit, yet are no letters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qvx::equalsIgnoringAsciiCase(c.a, c.b), c.equal);
        EXPECT_EQ(qvx::equalsIgnoringAsciiCase(c.b, c.a), c.equal);
    }
    // The same function also takes std::string_view.
    EXPECT_TRUE(qvx::equalsIgnoringAsciiCase(std::string_view("<HTML>"), std::string_view("<html>")));
    EXPECT_FALSE(qvx::equalsIgnoringAsciiCase(std::string_view("<html>"), std::string_view("<html")));
}

// An empty prefix starts every text, while a shorter text or a leading blank starts with none.
TEST(AsciiText, startsWithIgnoringAsciiCase)
{
    struct Case
    {
        std::string_view text;
        std::string_view prefix;
        bool starts;
    };
    constexpr Case cases[] = {
        {"<!DOCTYPE html>", "<!doctype", true},
        {"<HtMl lang=en>", "<html", true},
        {"<html", "<html", true},
        {"anything", "", true},
        {"<htm", "<html", false},
        {"", "<", false},
        {" <html", "<html", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qvx::startsWithIgnoringAsciiCase(c.text, c.prefix), c.starts);
    }
}

} // namespace
