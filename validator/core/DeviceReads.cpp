#include "validator/core/DeviceReads.h"

#include <algorithm>

namespace qvx {

namespace {

// A waiting reader looks again this often for a stop that nobody woke it for.
constexpr std::chrono::milliseconds StopPoll{50};

} // namespace

DeviceReads::DeviceReads(Clock::duration slowAfter, StallNotice stallNotice)
    : m_slowAfter(slowAfter), m_stallNotice(std::move(stallNotice))
{
}

bool DeviceReads::stalled(Clock::time_point now) const
{
    // The oldest read is the first.
    return !m_inFlight.empty() && now - m_inFlight.front().start > m_slowAfter;
}

bool DeviceReads::mayStart(Clock::time_point now) const
{
    return !stalled(now) || std::none_of(m_inFlight.begin(), m_inFlight.end(),
                                         [](const InFlight& r) { return r.duringStall; });
}

bool DeviceReads::waitWhileStalled(const std::atomic<bool>* stop)
{
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    while (!mayStart(Clock::now()) && !(stop && stop->load(std::memory_order_relaxed)))
        m_served.wait_for(lock, StopPoll);
    --m_waiting;
    return !(stop && stop->load(std::memory_order_relaxed));
}

void DeviceReads::wake()
{
    std::lock_guard lock(m_mutex);
    m_served.notify_all();
}

std::uint64_t DeviceReads::begin()
{
    std::lock_guard lock(m_mutex);
    const std::uint64_t id = m_nextId++;
    const Clock::time_point now = Clock::now();
    m_inFlight.push_back({id, now, stalled(now), now});
    return id;
}

DeviceReads::Clock::duration DeviceReads::end(std::uint64_t read)
{
    Clock::duration held{};
    int readsHeld = 0;
    {
        std::lock_guard lock(m_mutex);
        const Clock::time_point now = Clock::now();
        const auto ended = std::find_if(m_inFlight.begin(), m_inFlight.end(),
                                        [read](const InFlight& r) { return r.id == read; });
        if (ended == m_inFlight.end())
            return held;
        const InFlight done = *ended;
        m_inFlight.erase(ended);
        held = now - std::max(done.start, done.slowEnded);
        // Only a read that was held up itself, not one that waited behind such a read, holds up others.
        const bool heldUp = held > m_slowAfter;
        for (InFlight& other : m_inFlight) {
            // Reads that have waited as long: behind this one.
            if (now - other.start > m_slowAfter)
                ++readsHeld;
            if (heldUp)
                other.slowEnded = now;
        }
        if (!heldUp)
            readsHeld = 0;
        if (m_waiting > 0)
            m_served.notify_all();
    }
    if (readsHeld >= StallReads && m_stallNotice)
        m_stallNotice(held, readsHeld);
    return held;
}

} // namespace qvx
