// THighResTimer: the scan's stopwatch on the system's monotonic high-resolution clock.
#pragma once

#include <cstdint>

namespace qvx {

class THighResTimer
{
public:
    THighResTimer() = default;

    // Takes the counter into StartCount and StopCount.
    void Start();
    // Moves the end point to now; may be called any number of times while running.
    void Stop();
    // Milliseconds from Start to the last Stop, rounded to nearest (ties to even).
    std::uint32_t ElapsedMs() const { return ElapsedMsBetween(m_startCount, m_stopCount, CounterFrequency); }

    // The same computation on explicit counts; saturates at the 32-bit range.
    static std::uint32_t ElapsedMsBetween(std::int64_t startCount, std::int64_t stopCount,
                                          std::int64_t frequency);

    // Counts per second of the counter; one value for the whole process.
    static const std::int64_t CounterFrequency;

private:
    std::int64_t m_startCount = 0;
    std::int64_t m_stopCount = 0;
};

} // namespace qvx
