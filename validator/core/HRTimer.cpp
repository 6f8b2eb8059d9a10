// THighResTimer on std::chrono::steady_clock.
#include "validator/core/HRTimer.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace qvx {

namespace {

using Clock = std::chrono::steady_clock;
// With a numerator of 1, den is the number of ticks per second, which becomes CounterFrequency.
static_assert(Clock::period::num == 1, "the counter must tick in whole fractions of a second");

std::int64_t readCounter()
{
    return static_cast<std::int64_t>(Clock::now().time_since_epoch().count());
}

} // namespace

const std::int64_t THighResTimer::CounterFrequency = Clock::period::den;

void THighResTimer::Start()
{
    m_startCount = readCounter();
    // The stop count is set equal to the start count, so the elapsed time reads 0 until Stop is
    // called.
    m_stopCount = m_startCount;
}

void THighResTimer::Stop()
{
    m_stopCount = readCounter();
}

std::uint32_t THighResTimer::ElapsedMsBetween(std::int64_t startCount, std::int64_t stopCount,
                                              std::int64_t frequency)
{
    // A frequency of zero or below yields 0 instead of a division by it.
    if (frequency <= 0)
        return 0;
    const double ms = static_cast<double>(stopCount - startCount) / static_cast<double>(frequency) * 1000.0;
    // This also returns 0 for a negative, zero or NaN elapsed time.
    if (!(ms > 0))
        return 0;
    constexpr double limit = std::numeric_limits<std::uint32_t>::max();
    const double rounded = std::nearbyint(ms); // default rounding mode: nearest, ties to even
    // Example: 2500 ticks at 1 000 000 per second is 2.5 ms, which rounds to 2; anything at or
    // above the uint32 maximum saturates there.
    return rounded >= limit ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(rounded);
}

} // namespace qvx
