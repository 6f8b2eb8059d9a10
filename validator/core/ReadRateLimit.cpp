// The readers' common rate of reading.
#include "validator/core/ReadRateLimit.h"

#include <algorithm>
#include <thread>

namespace qvx {

namespace {

// A wait looks at the stop this often.
constexpr std::chrono::milliseconds StopLook{50};

} // namespace

ReadRateLimit::ReadRateLimit(std::int64_t bytesPerSecond)
    : m_bytesPerSecond(static_cast<double>(std::max<std::int64_t>(bytesPerSecond, 1))),
      m_nextTurn(Clock::now())
{
}

ReadRateLimit::Clock::duration ReadRateLimit::turnOf(std::int64_t bytes) const
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(std::max<std::int64_t>(bytes, 0)) / m_bytesPerSecond));
}

void ReadRateLimit::take(std::int64_t bytes, const std::atomic<bool>* stop)
{
    Clock::time_point turn;
    {
        std::lock_guard lock(m_mutex);
        // A turn not taken in its time is not saved up for later: an idle reader gains nothing.
        turn = std::max(m_nextTurn, Clock::now());
        m_nextTurn = turn + turnOf(bytes);
    }
    while (Clock::now() < turn && !(stop != nullptr && stop->load(std::memory_order_relaxed)))
        std::this_thread::sleep_until(std::min(turn, Clock::now() + StopLook));
}

void ReadRateLimit::owe(std::int64_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_nextTurn = std::max(m_nextTurn, Clock::now()) + turnOf(bytes);
}

} // namespace qvx
