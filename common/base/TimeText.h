// A count of seconds as both programs show a duration: hours, minutes and seconds.
#pragma once

#include <cstdint>
#include <string>

namespace qvx {

// "hh:mm:ss", each part at least two digits; hours are not bounded (no wrap at 24, none cut at 100).
// A negative count gives "00:00:00".
std::string hoursMinutesSeconds(std::int64_t seconds);

} // namespace qvx
