// The reads in flight on a scan's device, for the readers of one scan. A device serves its queue in
// turn, so one slow block delays every read queued behind it, and which read asked first tells
// little: through the cache the request a read waits for may have been made well before (read
// ahead), and past it a thread may be held between taking the time and making its request. What
// holds is the order in which reads come back: the read held up by the device itself comes back
// first, those queued behind it after. So a read is held against its own file only for the time it
// waited after the last read that the device held up ended. While a read has been in flight longer
// than the slow-read threshold, one read at a time is started: a stalled device gets few more
// requests than it already has (each would keep the process from ending until served), and one that
// serves other reads meanwhile still gets on with them.
// When a reader takes the time its read came back, it may have waited for a processor since: the
// readers a stall lets go are all ready at once, and on a busy machine the one whose data came back
// first can run last. So for each read in flight for a while a watcher (see Watch) notes how long
// its thread has waited for a processor so far, and the read's end is taken back by what that wait
// grew by.
#pragma once

#include "validator/core/WorkerThreads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace qvx {

class DeviceReads
{
public:
    using Clock = std::chrono::steady_clock;
    // Told, on the reader's thread, of a slow read that others waited as long behind: how long
    // the device spent on it and how many reads waited.
    using StallNotice = std::function<void(Clock::duration stalled, int readsHeld)>;

    explicit DeviceReads(Clock::duration slowAfter, StallNotice stallNotice = {});

    // Waits while a read has been in flight longer than the threshold and another started since
    // is in flight too; false when stop was set meanwhile (then nothing should be read).
    bool waitWhileStalled(const std::atomic<bool>* stop);
    // Wakes the readers that wait, to see a stop.
    void wake();

    std::uint64_t begin();
    // The time the ended read is held against its file; endedAt is when its data came back, taken
    // as soon as it did (the readers a stall lets go all come here at once, in any order), and
    // readyWait the reader's wait for a processor taken then (see readyWaitNow).
    Clock::duration end(std::uint64_t read, Clock::time_point endedAt = Clock::now(),
                        std::optional<std::chrono::nanoseconds> readyWait = std::nullopt);
    // The calling thread's wait for a processor so far, while a read in flight has had it noted
    // (during a stall); empty otherwise, at no cost.
    std::optional<std::chrono::nanoseconds> readyWaitNow() const;

    // How many reads waiting behind a slow one make it a stall of the device worth saying.
    static constexpr int StallReads = 2;

    // While it lives, a thread of its own notes the waits for a processor of the readers held in a
    // stall; none where the system keeps no such wait.
    class Watch
    {
    public:
        explicit Watch(DeviceReads& device);

    private:
        std::jthread m_thread;
    };

private:
    struct InFlight
    {
        std::uint64_t id;
        Clock::time_point start;
        bool duringStall;                       // started while another read was stalled
        Clock::time_point slowEnded;            // the last end of a read held up by the device meanwhile
        std::optional<Clock::time_point> ended; // back, and on its way through end()
        int readsBehind;                        // reads back after it that it held
        ThreadId thread;
        std::optional<std::chrono::nanoseconds> readyWaitNoted; // its thread's, while it was in flight
    };

    // The read in flight with that id; end() of the list when it has ended.
    std::vector<InFlight>::iterator inFlight(std::uint64_t read);
    bool stalled(Clock::time_point now) const;
    bool mayStart(Clock::time_point now) const;
    bool heldUpItself(const InFlight& read) const;
    bool othersHeldUnended(std::uint64_t read, Clock::time_point endedAt) const;
    InFlight* firstHeldUpBefore(Clock::time_point endedAt);
    Clock::time_point backWhenReady(const InFlight& read, Clock::time_point endedAt,
                                    std::optional<std::chrono::nanoseconds> readyWait) const;
    void watch(std::stop_token stop);
    void noteReadyWaits(std::unique_lock<std::mutex>& lock);

    const Clock::duration m_slowAfter;
    const StallNotice m_stallNotice;
    std::mutex m_mutex;
    std::condition_variable m_served;
    std::vector<InFlight> m_inFlight; // in the order started
    std::uint64_t m_nextId = 1;
    std::atomic<int> m_readyWaitsNoted{0};   // reads in flight with their thread's wait noted
    std::condition_variable_any m_watchTick; // the watcher's wait between looks
};

// Times one read; with no device to share, from its start to its end.
class ReadTimer
{
public:
    explicit ReadTimer(DeviceReads* device)
        : m_device(device), m_started(DeviceReads::Clock::now()), m_read(device ? device->begin() : 0)
    {
    }
    ~ReadTimer()
    {
        if (m_device && m_read != 0)
            m_device->end(m_read);
    }
    ReadTimer(const ReadTimer&) = delete;
    ReadTimer& operator=(const ReadTimer&) = delete;

    // Ends the timing: the time the read is held against its file.
    DeviceReads::Clock::duration heldAgainstFile()
    {
        const DeviceReads::Clock::time_point ended = DeviceReads::Clock::now();
        if (!m_device)
            return ended - m_started;
        return m_device->end(std::exchange(m_read, 0), ended, m_device->readyWaitNow());
    }

private:
    DeviceReads* m_device;
    DeviceReads::Clock::time_point m_started;
    std::uint64_t m_read;
};

} // namespace qvx
