#include "updater/core/SizeText.h"

#include "common/base/TimeText.h"

#include <charconv>
#include <cstddef>
#include <system_error>

namespace wrenlift {

namespace {

// The quotients written here are exact binary fractions of at most 30 fractional bits, so a fixed
// expansion with this many decimals is exact and the rounding below sees the true value.
constexpr int exactDecimals = 40;

std::string groupThousands(std::string_view digits, std::string_view separator)
{
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits[i];
    }
    return grouped;
}

// Writes a non-negative value with the given number of decimals, rounding half away from zero.
std::string formatFixed(double value, int decimals, std::string_view thousandsSep,
                        std::string_view decimalSep)
{
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, exactDecimals);
    if (result.ec != std::errc{})
        return {};
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t point = text.find('.');
    const std::string_view integerPart = text.substr(0, point);
    const std::string_view fraction = text.substr(point + 1);

    // Keep the integer digits and the wanted decimals as one digit string, then round it up if the first
    // dropped decimal is 5 or more.
    std::string digits(integerPart);
    digits += fraction.substr(0, static_cast<std::size_t>(decimals));
    if (fraction[static_cast<std::size_t>(decimals)] >= '5') {
        std::size_t i = digits.size();
        for (;;) {
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                break;
            }
            --i;
            if (digits[i] != '9') {
                ++digits[i];
                break;
            }
            digits[i] = '0';
        }
    }

    const std::size_t integerDigits = digits.size() - static_cast<std::size_t>(decimals);
    std::string out = groupThousands(std::string_view(digits).substr(0, integerDigits), thousandsSep);
    if (decimals > 0) {
        out += decimalSep;
        out += std::string_view(digits).substr(integerDigits);
    }
    return out;
}

std::string formatBytes(std::int64_t size, std::string_view thousandsSep)
{
    // Through the unsigned magnitude, so that the most negative value has a text too.
    std::uint64_t magnitude = static_cast<std::uint64_t>(size);
    if (size < 0)
        magnitude = ~magnitude + 1;
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    std::string out = size < 0 ? "-" : "";
    out +=
        groupThousands(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), thousandsSep);
    return out;
}

} // namespace

std::string BytesToSizeStr(std::int64_t size, std::string_view thousandsSep, std::string_view decimalSep)
{
    constexpr std::int64_t kilo = 1024;
    constexpr std::int64_t mega = kilo * kilo;
    constexpr std::int64_t giga = mega * kilo;
    if (size > giga)
        return formatFixed(static_cast<double>(size) / static_cast<double>(giga), 2, thousandsSep,
                           decimalSep) +
               "GB";
    if (size > mega)
        return formatFixed(static_cast<double>(size) / static_cast<double>(mega), 2, thousandsSep,
                           decimalSep) +
               "MB";
    if (size > kilo)
        return formatFixed(static_cast<double>(size) / static_cast<double>(kilo), 1, thousandsSep,
                           decimalSep) +
               "KB";
    return formatBytes(size, thousandsSep) + "B";
}

std::string BytesToSizeStr(std::int64_t size, char thousandsSep, char decimalSep)
{
    // A NUL separator means none, as an empty text does.
    const auto asText = [](const char& c) { return std::string_view(&c, c == '\0' ? 0 : 1); };
    return BytesToSizeStr(size, asText(thousandsSep), asText(decimalSep));
}

std::string SecsToTimeStr(std::int32_t secs)
{
    return qvx::hoursMinutesSeconds(secs);
}

} // namespace wrenlift
