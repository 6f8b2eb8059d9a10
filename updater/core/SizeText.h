// Texts of the download progress: sizes with their unit and times as hours, minutes and seconds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wrenlift {

// Size with its unit and no blank between: above 1024^3 bytes in GB with two decimals, above 1024^2 in
// MB with two decimals, above 1024 in KB with one decimal, else in B with none. Integer digits are
// grouped by thousands with thousandsSep (none when empty); decimals are rounded to the nearest, an
// exact half away from zero, and follow decimalSep. The separators are UTF-8 texts, so that a locale's
// narrow no-break space fits.
std::string BytesToSizeStr(std::int64_t size, std::string_view thousandsSep, std::string_view decimalSep);
std::string BytesToSizeStr(std::int64_t size, char thousandsSep, char decimalSep);

// "hh:mm:ss" with each part at least two digits; hours are not bounded. A negative count gives "00:00:00".
std::string SecsToTimeStr(std::int32_t secs);

} // namespace wrenlift
