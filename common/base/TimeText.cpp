/*
 * Splits a count of seconds into hours, minutes and seconds with division and remainder, and pads
 * each part to two digits.
 */
#include "common/base/TimeText.h"

namespace qvx {

namespace {

std::string twoDigits(std::int64_t value)
{
    std::string text = std::to_string(value);
    if (text.size() < 2)
        text.insert(text.begin(), '0');
    return text;
}

} // namespace

std::string hoursMinutesSeconds(std::int64_t seconds)
{
    // Clamped first because % on a negative count would give negative parts with a minus sign.
    if (seconds < 0)
        seconds = 0;
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = seconds % 3600 / 60;
    return twoDigits(hours) + ':' + twoDigits(minutes) + ':' + twoDigits(seconds % 60);
}

} // namespace qvx
