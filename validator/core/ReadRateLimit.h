// Holds all the readers of a scan together to a rate of reading: each read has its turn, as long as
// its bytes take at that rate, after the turns taken before it, and waits for it. Over any second
// the readers read at most the rate and one read more (its turn begins inside the second, and ends
// after it).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace qvx {

class ReadRateLimit
{
public:
    using Clock = std::chrono::steady_clock;

    explicit ReadRateLimit(std::int64_t bytesPerSecond);

    // Waits for the turn of a read of bytes; returns at once when stop (if given) is set, or as soon
    // as it is set while waiting.
    void take(std::int64_t bytes, const std::atomic<bool>* stop);
    // Bytes read beyond what was taken (a file that grew): the reads that follow wait for them.
    void owe(std::int64_t bytes);

private:
    Clock::duration turnOf(std::int64_t bytes) const;

    const double m_bytesPerSecond;
    std::mutex m_mutex;
    Clock::time_point m_nextTurn; // under m_mutex
};

} // namespace qvx
