// The scan's figures as text: sizes in whole kilobytes, times as hh:nn:ss, the gauge percent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qvx {

// Bytes / 1024 rounded to the nearest whole number (halves away from zero) + " KB".
std::string BytesToKBytes(std::int64_t bytes);

// "hh:nn:ss", each at least two digits, hours unbounded. A negative count shows as 00:00:00.
std::string SecToTime(std::int32_t secs);

// Whole percent of processed out of total, truncated, kept within 0..100
// (0 when nothing was found, 100 when more was read than found).
int PercentDone(std::int64_t processed, std::int64_t total);

// A count of seconds truncated toward zero and kept within 0..INT32_MAX.
std::int32_t WholeSeconds(double secs);

// The time-dependent figures for a given elapsed time. The speed and remaining texts are
// empty when they must keep their previous text (no millisecond passed yet; nothing read yet).
struct RunningFigures
{
    std::string timeRunning;
    std::optional<std::string> readSpeed;
    std::optional<std::string> timeRemaining;
};

RunningFigures ComputeRunningFigures(std::uint32_t elapsedMs, std::int64_t bytesProcessed,
                                     std::int64_t bytesTotal);

} // namespace qvx
