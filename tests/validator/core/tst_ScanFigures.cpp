// The scan's pure functions: figure texts, gauge percent, stopwatch rounding, path joining.
// Covers validator/core/ScanFigures.cpp, ScanPath.cpp, HRTimer.cpp.
#include "validator/core/HRTimer.h"
#include "validator/core/ScanFigures.h"
#include "validator/core/ScanPath.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <thread>

namespace {

// BytesToKBytes divides by 1024 and rounds halves up, not to even: 512 gives 0.5 and so 1, and
// 2560 gives 2.5 and so 3. The last case, 5 × 2^40 bytes, gives 5 368 709 120 KB, which is past 32
// bits and is printed without separators.
TEST(ScanFigures, bytesToKBytes)
{
    struct Case
    {
        const char* label;
        std::int64_t bytes;
        std::string_view text;
    };
    constexpr Case cases[] = {
        {"zero", 0, "0 KB"},
        {"511 rounds down", 511, "0 KB"},
        {"512 half rounds up", 512, "1 KB"},
        {"1536 half rounds up", 1536, "2 KB"},
        {"2560 half rounds up", 2560, "3 KB"},
        {"one MiB", 1048576, "1024 KB"},
        {"beyond 32 bits, no separators", std::int64_t{5} * 1024 * 1024 * 1024 * 1024, "5368709120 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(qvx::BytesToKBytes(c.bytes), c.text);
    }
}

// The rule itself is tested with the shared helper (tests/common/base); here only that the scan uses it.
TEST(ScanFigures, secToTime)
{
    // 3725 s is 1 × 3600 + 2 × 60 + 5, so the text is 01:02:05.
    EXPECT_EQ(qvx::SecToTime(3725), "01:02:05");
    // 2147483647 s is 596523 hours with 847 s left, which is 14 min 7 s. The hours field grows
    // past two digits rather than wrapping.
    EXPECT_EQ(qvx::SecToTime(std::numeric_limits<std::int32_t>::max()), "596523:14:07");
    // A negative count shows as zero.
    EXPECT_EQ(qvx::SecToTime(-5), "00:00:00");
}

// The percent is cut down, not rounded: 9999 of 10000 shows 99. A zero total gives 0, and a
// processed count above the total is held at 100. The 2^62 total checks that 1 × 100 / 2^62 is 0
// with no overflow.
TEST(ScanFigures, percentDone)
{
    struct Case
    {
        const char* label;
        std::int64_t processed;
        std::int64_t total;
        int percent;
    };
    constexpr Case cases[] = {
        {"a third", 1000000, 3000000, 33},
        {"99.99 shows 99", 9999, 10000, 99},
        {"all read", 3000, 3000, 100},
        {"nothing found", 0, 0, 0},
        {"read but nothing found", 700, 0, 0},
        {"more read than found", 5000, 3000, 100},
        {"huge sizes", 1, std::int64_t{1} << 62, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(qvx::PercentDone(c.processed, c.total), c.percent);
    }
}

// Worked example: 1000000 bytes in 2000 ms is 500000 B/s, which is 488.28 KB and shows as "488
// KB/s". The remaining 2000000 bytes at that speed take 4 s. With zero ms both optional texts stay
// unset. With nothing read the speed is 0, but the remaining time stays unset.
TEST(ScanFigures, runningFigures)
{
    struct Case
    {
        const char* label;
        std::uint32_t elapsedMs;
        std::int64_t processed;
        std::int64_t total;
        std::string_view running;
        std::string_view speed;     // "-" keeps the old text
        std::string_view remaining; // "-" keeps the old text
    };
    // 1023 B/s rounds up to 1 KB/s and 511 B/s rounds down to 0, yet the remaining time still uses
    // bytes per second: 511 bytes at 511 B/s is 1 s. 4000000000 ms is 1111 h 6 min 40 s, and a
    // near-zero speed makes the remaining time stop at 596523:14:07.
    constexpr Case cases[] = {
        {"worked example", 2000, 1000000, 3000000, "00:00:02", "488 KB/s", "00:00:04"},
        {"less than 1 ms", 0, 500, 3000, "00:00:00", "-", "-"},
        {"nothing read yet", 1500, 0, 3000, "00:00:01", "0 KB/s", "-"},
        {"1023 B/s", 1000, 1023, 1023, "00:00:01", "1 KB/s", "00:00:00"},
        {"511 B/s", 1000, 511, 1022, "00:00:01", "0 KB/s", "00:00:01"},
        {"grew during the scan", 1000, 4096, 1024, "00:00:01", "4 KB/s", "00:00:00"},
        {"3725 s running", 3725000, 3725, 3725, "01:02:05", "0 KB/s", "00:00:00"},
        {"vanishing speed", 4000000000U, 1, std::int64_t{1} << 50, "1111:06:40", "0 KB/s", "596523:14:07"},
    };
    // This maps an unset optional to "-", so the expected strings can stand for "unchanged".
    const auto text = [](const std::optional<std::string>& value) {
        return value ? *value : std::string("-");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const qvx::RunningFigures figures = qvx::ComputeRunningFigures(c.elapsedMs, c.processed, c.total);
        EXPECT_EQ(figures.timeRunning, c.running);
        EXPECT_EQ(text(figures.readSpeed), c.speed);
        EXPECT_EQ(text(figures.timeRemaining), c.remaining);
    }
}

// The ticks are scaled to ms and halves round to even: 2500 ticks at 1 MHz is 2.5 ms and gives 2,
// while 3500 ticks gives 4. At 10 MHz, 12345678 ticks is 1234.5678 ms and gives 1235. A result
// beyond the uint32 range is held at its maximum.
TEST(ScanFigures, elapsedMs)
{
    struct Case
    {
        const char* label;
        std::int64_t start;
        std::int64_t stop;
        std::int64_t frequency;
        std::uint32_t ms;
    };
    constexpr Case cases[] = {
        {"two seconds", 100, 2000000100, 1000000000, 2000},
        {"half rounds to even (down)", 0, 2500, 1000000, 2},
        {"half rounds to even (up)", 0, 3500, 1000000, 4},
        {"just under half", 0, 499, 1000000, 0},
        {"counter of 10 MHz", 0, 12345678, 10000000, 1235},
        {"saturates", 0, std::numeric_limits<std::int64_t>::max(), 1000, 4294967295U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(qvx::THighResTimer::ElapsedMsBetween(c.start, c.stop, c.frequency), c.ms);
    }
}

TEST(ScanFigures, stopwatchRuns)
{
    qvx::THighResTimer stopwatch;
    // A stopwatch that was never started reads zero.
    EXPECT_EQ(stopwatch.ElapsedMs(), 0U);
    stopwatch.Start();
    EXPECT_EQ(stopwatch.ElapsedMs(), 0U); // Start copies the start into the end point
    // Waits for the clock itself, not for a fixed time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Stop is called on each pass, and the test expects the reading to grow, so each call must
    // move the end point. The five-second deadline turns a clock that never advances into a failed
    // expectation rather than a hang.
    do {
        std::this_thread::yield();
        stopwatch.Stop();
    } while (stopwatch.ElapsedMs() < 2 && std::chrono::steady_clock::now() < deadline);
    EXPECT_GE(stopwatch.ElapsedMs(), 2U);
}

// Joining keeps the folder as typed; the separator is the platform's: "\" on Windows, "/" elsewhere.
TEST(ScanFigures, returnPath)
{
    using Text = std::filesystem::path::string_type;
    struct Case
    {
        const char* label;
        Text folder;
        Text name;
        Text path;
    };
#ifdef _WIN32
    // On Windows only a backslash counts as a trailing separator, so "D:/data/" still gets "\"
    // added before the name.
    const Case cases[] = {
        {"plain folder", L"D:\\data\\photos", L"a.jpg", L"D:\\data\\photos\\a.jpg"},
        {"drive root gets no doubled separator", L"D:\\", L"data", L"D:\\data"},
        {"trailing separator kept, not doubled", L"Z:\\data\\", L"a", L"Z:\\data\\a"},
        {"relative text kept as typed", L"some\\.\\dir", L"b c", L"some\\.\\dir\\b c"},
        {"doubled separator inside kept", L"D:\\data\\\\x\\\\", L"a", L"D:\\data\\\\x\\\\a"},
        {"a slash is no separator here", L"D:/data/", L"a", L"D:/data/\\a"},
        {"share root", L"\\\\server\\share\\", L"a", L"\\\\server\\share\\a"},
        {"long-path form", L"\\\\?\\D:\\data", L"a", L"\\\\?\\D:\\data\\a"},
        {"listing mask", L"D:\\data", L"*.*", L"D:\\data\\*.*"},
    };
#else
    const Case cases[] = {
        {"plain folder", "/data/photos", "a.jpg", "/data/photos/a.jpg"},
        {"root gets no doubled separator", "/", "etc", "/etc"},
        {"trailing separator kept, not doubled", "/data/", "a", "/data/a"},
        {"relative text kept as typed", "some/./dir", "b c", "some/./dir/b c"},
        {"doubled separator inside kept", "/data//x//", "a", "/data//x//a"},
        {"listing mask", "/data", "*.*", "/data/*.*"},
    };
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The native string is compared byte for byte, so any change the join made to the typed
        // folder text would show.
        EXPECT_EQ(qvx::ReturnPath(c.folder, c.name).native(), c.path);
    }
}

// The empty suffix matches any text, including an empty one. The match is case-sensitive, and a
// suffix longer than the text never matches.
TEST(ScanFigures, stringEndsWith)
{
    struct Case
    {
        const char* label;
        std::string_view text;
        std::string_view suffix;
        bool ends;
    };
    constexpr Case cases[] = {
        {"empty suffix", "abc", "", true},
        {"both empty", "", "", true},
        {"matches", "D:\\", "\\", true},
        {"differs", "D:", "\\", false},
        {"case-sensitive", "file.TXT", ".txt", false},
        {"shorter text", "a", "ab", false},
        {"whole text", "abc", "abc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(qvx::StringEndsWith(c.text, c.suffix), c.ends);
    }
}

} // namespace
