// The scan's figures as text.
#include "validator/core/ScanFigures.h"

#include "common/base/TimeText.h"

#include <cmath>
#include <limits>

namespace qvx {

namespace {

// Turns a floating byte rate into whole bytes: zero, negative and NaN give 0, and values at or
// above the limit are capped so the cast to a 64-bit integer stays defined.
std::int64_t wholeBytes(double bytes)
{
    // Kept below the largest signed 64-bit value, so casting the limit itself cannot overflow.
    constexpr double limit = 9.0e18; // inside the signed 64-bit range
    if (!(bytes > 0))
        return 0;
    return bytes >= limit ? static_cast<std::int64_t>(limit) : static_cast<std::int64_t>(bytes);
}

} // namespace

std::string BytesToKBytes(std::int64_t bytes)
{
    // Rounds halves away from zero, so 1536 bytes (1.5 KB) shows as "2 KB" and 1535 bytes shows as
    // "1 KB".
    const long long kilobytes = std::llround(static_cast<double>(bytes) / 1024.0);
    return std::to_string(kilobytes) + " KB";
}

std::string SecToTime(std::int32_t secs)
{
    return hoursMinutesSeconds(secs);
}

int PercentDone(std::int64_t processed, std::int64_t total)
{
    if (total <= 0 || processed <= 0)
        return 0;
    const double percent = static_cast<double>(processed) / static_cast<double>(total) * 100.0;
    // For example, 150 of 200 gives 75, and 250 of 200 gives 125, which is capped to 100.
    return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

std::int32_t WholeSeconds(double secs)
{
    if (!(secs > 0)) // also NaN
        return 0;
    constexpr double limit = std::numeric_limits<std::int32_t>::max();
    return secs >= limit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(secs);
}

RunningFigures ComputeRunningFigures(std::uint32_t elapsedMs, std::int64_t bytesProcessed,
                                     std::int64_t bytesTotal)
{
    RunningFigures figures;
    // With 0 ms elapsed, secs is 0, so only timeRunning is set and speed and remaining stay empty.
    const double secs = elapsedMs / 1000.0;
    figures.timeRunning = SecToTime(WholeSeconds(secs));
    if (secs > 0) {
        const double speed = static_cast<double>(bytesProcessed) / secs;
        figures.readSpeed = BytesToKBytes(wholeBytes(speed)) + "/s";
        // Speed is 0 when nothing has been processed; this check avoids dividing by it. For
        // example, 2500 ms with 5 120 000 of 10 240 000 bytes gives 2 048 000 B/s ("2000 KB/s")
        // and 2.5 s left, which truncates to 2. Reading more than the total gives a negative
        // remaining time, which WholeSeconds turns into 0.
        if (speed != 0) {
            const double remaining = static_cast<double>(bytesTotal - bytesProcessed) / speed;
            figures.timeRemaining = SecToTime(WholeSeconds(remaining));
        }
    }
    return figures;
}

} // namespace qvx
