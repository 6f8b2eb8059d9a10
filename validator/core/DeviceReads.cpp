#include "validator/core/DeviceReads.h"

#include <algorithm>

namespace qvx {

namespace {

// A waiting reader looks again this often for a stop that nobody woke it for.
constexpr std::chrono::milliseconds StopPoll{50};
// How long a slow read waits for the reads held with it to say when they came back.
constexpr std::chrono::milliseconds SettleTime{100};
// The watcher looks this often at the reads in flight, in parts of the slow-read threshold: a read
// held past the threshold has its thread's wait noted while it is still held.
constexpr int WatchesPerThreshold = 4;
constexpr std::chrono::milliseconds ShortestWatch{10};

} // namespace

DeviceReads::DeviceReads(Clock::duration slowAfter, StallNotice stallNotice)
    : m_slowAfter(slowAfter), m_stallNotice(std::move(stallNotice))
{
}

DeviceReads::Watch::Watch(DeviceReads& device)
{
    if (ThreadReadyWait(CurrentThreadId()))
        m_thread = std::jthread([&device](std::stop_token stop) { device.watch(std::move(stop)); });
}

void DeviceReads::watch(std::stop_token stop)
{
    const Clock::duration every = std::max<Clock::duration>(m_slowAfter / WatchesPerThreshold, ShortestWatch);
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Nothing else wakes it: it comes back when the time is up, or at once when the watch ends.
        m_watchTick.wait_for(lock, stop, every, [] { return false; });
        if (stop.stop_requested())
            return;
        noteReadyWaits(lock);
    }
}

void DeviceReads::noteReadyWaits(std::unique_lock<std::mutex>& lock)
{
    // Reads in flight for half the threshold: their threads are held in the system, so what they
    // have waited for a processor so far does not grow until their data is back.
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<std::uint64_t, ThreadId>> held;
    for (const InFlight& r : m_inFlight) {
        if (!r.ended && !r.readyWaitNoted && now - r.start >= m_slowAfter / 2)
            held.emplace_back(r.id, r.thread);
    }
    if (held.empty())
        return;
    lock.unlock();
    std::vector<std::optional<std::chrono::nanoseconds>> waits;
    for (const auto& [read, thread] : held)
        waits.push_back(ThreadReadyWait(thread));
    lock.lock();
    for (std::size_t i = 0; i < held.size(); ++i) {
        const auto noted = inFlight(held[i].first);
        if (noted == m_inFlight.end() || noted->ended || !waits[i])
            continue;
        noted->readyWaitNoted = waits[i];
        m_readyWaitsNoted.fetch_add(1, std::memory_order_relaxed);
    }
}

std::optional<std::chrono::nanoseconds> DeviceReads::readyWaitNow() const
{
    if (m_readyWaitsNoted.load(std::memory_order_relaxed) == 0)
        return std::nullopt;
    return ThreadReadyWait(CurrentThreadId());
}

DeviceReads::Clock::time_point
DeviceReads::backWhenReady(const InFlight& read, Clock::time_point endedAt,
                           std::optional<std::chrono::nanoseconds> readyWait) const
{
    if (!read.readyWaitNoted || !readyWait)
        return endedAt;
    // What the thread waited for a processor since the note is time after its data came back.
    const Clock::duration late =
        std::chrono::duration_cast<Clock::duration>(*readyWait - *read.readyWaitNoted);
    return endedAt - std::clamp<Clock::duration>(late, Clock::duration::zero(), endedAt - read.start);
}

std::vector<DeviceReads::InFlight>::iterator DeviceReads::inFlight(std::uint64_t read)
{
    return std::find_if(m_inFlight.begin(), m_inFlight.end(),
                        [read](const InFlight& r) { return r.id == read; });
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
    m_inFlight.push_back({id, now, stalled(now), now, std::nullopt, 0, CurrentThreadId(), std::nullopt});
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

DeviceReads::Clock::duration DeviceReads::end(std::uint64_t read, Clock::time_point endedAt,
                                              std::optional<std::chrono::nanoseconds> readyWait)
{
    Clock::duration held{};
    int readsHeld = 0;
    {
        std::unique_lock lock(m_mutex);
        auto ended = inFlight(read);
        if (ended == m_inFlight.end())
            return held;
        endedAt = backWhenReady(*ended, endedAt, readyWait);
        ended->ended = endedAt;
        m_served.notify_all();
        if (heldUpItself(*ended)) {
            // The reads a stall lets go come back together, and whose thread gets here first tells
            // nothing: the reads held as long are given a moment to say when they came back, and
            // the first back is the device's own slow read.
            m_served.wait_for(lock, SettleTime, [&] { return !othersHeldUnended(read, endedAt); });
            ended = inFlight(read);
        }
        InFlight done = *ended;
        m_inFlight.erase(ended);
        if (done.readyWaitNoted)
            m_readyWaitsNoted.fetch_sub(1, std::memory_order_relaxed);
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
