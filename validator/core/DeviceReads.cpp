#include "validator/core/DeviceReads.h"

#include <algorithm>

namespace qvx {

namespace {

// A waiting reader looks again this often for a stop that nobody woke it for.
constexpr std::chrono::milliseconds StopPoll{50};
// How long a slow read waits for the reads held with it to say when they came back.
constexpr std::chrono::milliseconds SettleTime{100};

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
    while (!mayStart(Clock::now()) && !(stop && stop->load(std::memory_order_relaxed)))
        m_served.wait_for(lock, StopPoll);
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
    m_inFlight.push_back({id, now, stalled(now), now, std::nullopt, 0});
    return id;
}

bool DeviceReads::heldUpItself(const InFlight& read) const
{
    return read.ended && *read.ended - std::max(read.start, read.slowEnded) > m_slowAfter;
}

bool DeviceReads::othersHeldUnended(std::uint64_t read, Clock::time_point endedAt) const
{
    return std::any_of(m_inFlight.begin(), m_inFlight.end(), [&](const InFlight& r) {
        return r.id != read && !r.ended && endedAt - r.start > m_slowAfter;
    });
}

DeviceReads::InFlight* DeviceReads::firstHeldUpBefore(Clock::time_point endedAt)
{
    InFlight* first = nullptr;
    for (InFlight& r : m_inFlight) {
        const bool before = r.ended && r.ended.value() < endedAt;
        if (before && heldUpItself(r) && (!first || r.ended.value() < first->ended.value()))
            first = &r;
    }
    return first;
}

DeviceReads::Clock::duration DeviceReads::end(std::uint64_t read, Clock::time_point endedAt)
{
    const auto find = [this, read] {
        return std::find_if(m_inFlight.begin(), m_inFlight.end(),
                            [read](const InFlight& r) { return r.id == read; });
    };
    Clock::duration held{};
    int readsHeld = 0;
    {
        std::unique_lock lock(m_mutex);
        auto ended = find();
        if (ended == m_inFlight.end())
            return held;
        ended->ended = endedAt;
        m_served.notify_all();
        if (heldUpItself(*ended)) {
            // The reads a stall lets go come back together, and whose thread gets here first tells
            // nothing: the reads held as long are given a moment to say when they came back, and
            // the first back is the device's own slow read.
            m_served.wait_for(lock, SettleTime, [&] { return !othersHeldUnended(read, endedAt); });
            ended = find();
        }
        InFlight done = *ended;
        m_inFlight.erase(ended);
        if (InFlight* first = firstHeldUpBefore(endedAt)) {
            // Still on its way through here: it counts this read among those it held.
            done.slowEnded = std::max(done.slowEnded, first->ended.value());
            ++first->readsBehind;
        }
        held = endedAt - std::max(done.start, done.slowEnded);
        // Only a read that was held up itself, not one that waited behind such a read, holds up others.
        const bool heldUp = held > m_slowAfter;
        readsHeld = done.readsBehind;
        for (InFlight& other : m_inFlight) {
            if (other.ended && other.ended.value() < endedAt)
                continue; // back before it: not held by it
            // Reads that have waited as long: behind this one.
            if (endedAt - other.start > m_slowAfter)
                ++readsHeld;
            if (heldUp)
                other.slowEnded = std::max(other.slowEnded, endedAt);
        }
        if (!heldUp)
            readsHeld = 0;
        m_served.notify_all();
    }
    if (readsHeld >= StallReads && m_stallNotice)
        m_stallNotice(held, readsHeld);
    return held;
}

} // namespace qvx
