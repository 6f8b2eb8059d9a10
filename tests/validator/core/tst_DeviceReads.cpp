// DeviceReads, which the scan's readers share: which read a slow device is blamed on, when the
// device's stall is said, and how few reads a stalled device is given. The reads here are threads
// that hold a read open for as long as the case needs, as a device holding a request would; every
// time below is a bound in one direction only (something that must not have happened yet), so a
// slow machine can only make a case take longer.
#include "validator/core/DeviceReads.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#endif

namespace {

using Clock = qvx::DeviceReads::Clock;
using namespace std::chrono_literals;

constexpr auto Threshold = 500ms;
constexpr auto Stall = 1500ms;

struct Notices
{
    std::vector<std::pair<Clock::duration, int>> said;
    qvx::DeviceReads::StallNotice notice()
    {
        return [this](Clock::duration stalled, int held) { said.emplace_back(stalled, held); };
    }
};

// A slow read and the reads queued behind it, which the device gives back only after it: the first
// to come back is blamed for its whole time, the others for nothing of the wait, and the stall is
// said once.
TEST(DeviceReads, theReadThatComesBackFirstIsBlamedForTheWait)
{
    Notices notices;
    qvx::DeviceReads device(Threshold, notices.notice());
    const std::uint64_t slow = device.begin();
    std::vector<std::uint64_t> queued;
    for (int i = 0; i < 3; ++i)
        queued.push_back(device.begin());
    std::this_thread::sleep_for(Stall);
    EXPECT_GE(device.end(slow), Stall);
    for (const std::uint64_t read : queued)
        EXPECT_LT(device.end(read), Threshold);
    ASSERT_EQ(notices.said.size(), 1U);
    EXPECT_GE(notices.said.front().first, Stall);
    EXPECT_EQ(notices.said.front().second, 3);

    // A read that starts after the stall is timed on its own again.
    const std::uint64_t later = device.begin();
    std::this_thread::sleep_for(Threshold + 100ms);
    EXPECT_GT(device.end(later), Threshold);
}

// The readers a stall lets go reach the shared record in any order: a read queued behind the slow
// one whose thread gets there first is still not blamed, since it says when its data came back.
TEST(DeviceReads, whatCameBackFirstIsBlamedWhoeverGetsThereFirst)
{
    Notices notices;
    qvx::DeviceReads device(Threshold, notices.notice());
    const std::uint64_t slow = device.begin();
    const std::uint64_t queued = device.begin();
    std::this_thread::sleep_for(Stall);
    const Clock::time_point slowBack = Clock::now();
    auto behind = std::async(std::launch::async, [&] { return device.end(queued, slowBack + 1ms); });
    std::this_thread::sleep_for(10ms);
    EXPECT_GE(device.end(slow, slowBack), Stall);
    EXPECT_LT(behind.get(), Threshold);
    ASSERT_EQ(notices.said.size(), 0U); // one read held: no stall of the device worth saying
}

// While a read is stalled, one more read may start, and no other until it is back; a stop lets the
// waiting readers go without starting anything.
TEST(DeviceReads, aStalledDeviceIsGivenOneReadAtATime)
{
    qvx::DeviceReads device(Threshold);
    std::atomic<bool> stop{false};
    const std::uint64_t stalled = device.begin();
    std::this_thread::sleep_for(Threshold + 100ms);

    EXPECT_TRUE(device.waitWhileStalled(&stop)); // the one read allowed
    const std::uint64_t next = device.begin();
    auto waiting = std::async(std::launch::async, [&] { return device.waitWhileStalled(&stop); });
    EXPECT_EQ(waiting.wait_for(Threshold), std::future_status::timeout);
    device.end(next);
    EXPECT_TRUE(waiting.get()); // let go once that read is back

    const std::uint64_t another = device.begin();
    auto stopped = std::async(std::launch::async, [&] { return device.waitWhileStalled(&stop); });
    EXPECT_EQ(stopped.wait_for(Threshold), std::future_status::timeout);
    stop.store(true);
    device.wake();
    EXPECT_FALSE(stopped.get());
    device.end(another);
    device.end(stalled);

    // Once the stalled read is back, nothing waits.
    stop.store(false);
    EXPECT_TRUE(device.waitWhileStalled(&stop));
}

#ifndef _WIN32

// A pipe whose read end a thread blocks on as a reader blocks on its device.
class Pipe
{
public:
    Pipe() { m_ok = pipe(m_ends) == 0; }
    ~Pipe()
    {
        if (m_ok) {
            close(m_ends[0]);
            close(m_ends[1]);
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool ok() const { return m_ok; }
    void waitForData() const
    {
        char byte = 0;
        ASSERT_EQ(read(m_ends[0], &byte, 1), 1);
    }
    void giveData() const { ASSERT_EQ(write(m_ends[1], "x", 1), 1); }

private:
    int m_ends[2] = {-1, -1};
    bool m_ok = false;
};

constexpr auto SpinTime = 60ms;

bool runOnlyOn(int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
}

// A reader whose data came back first, but whose thread the system runs only after another reader,
// whose data came back later, has told its own end: a processor is kept busy by something more urgent
// (here a real-time thread that spins). The first read back is still the one blamed, as the device
// held it up: the time its thread waited for a processor is taken off its end. Before, the other
// read was blamed for the whole stall.
TEST(DeviceReads, aReaderTheSystemRunsLateIsStillBlamed)
{
    constexpr int Late = 0;  // the processor the slow read's thread waits for
    constexpr int Other = 1; // where everything else runs
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(Late, &allowed) ||
        !CPU_ISSET(Other, &allowed))
        GTEST_SKIP() << "needs two processors";
    if (!qvx::ThreadReadyWait(qvx::CurrentThreadId()))
        GTEST_SKIP() << "the system keeps no thread's wait for a processor";
    cpu_set_t saved;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof saved, &saved), 0);
    ASSERT_TRUE(runOnlyOn(Other));

    qvx::DeviceReads device(Threshold);
    const qvx::DeviceReads::Watch watch(device);
    Pipe slowData;
    Pipe queuedData;
    ASSERT_TRUE(slowData.ok() && queuedData.ok());
    const auto timedRead = [&device](int cpu, const Pipe& data) {
        runOnlyOn(cpu);
        qvx::ReadTimer timer(&device);
        data.waitForData();
        return timer.heldAgainstFile();
    };
    auto slow = std::async(std::launch::async, timedRead, Late, std::cref(slowData));
    auto queued = std::async(std::launch::async, timedRead, Other, std::cref(queuedData));
    std::this_thread::sleep_for(Stall);

    // Keeps the slow read's processor to itself, for less than a slow read waits for the others.
    std::atomic<int> busy{0}; // 1 while it spins, -1 when it could not
    std::thread spinner([&busy] {
        sched_param urgent{};
        urgent.sched_priority = 1;
        if (!runOnlyOn(Late) || pthread_setschedparam(pthread_self(), SCHED_FIFO, &urgent) != 0) {
            busy.store(-1);
            return;
        }
        busy.store(1);
        for (const Clock::time_point until = Clock::now() + SpinTime; Clock::now() < until;) {
        }
    });
    while (busy.load() == 0)
        std::this_thread::yield();
    if (busy.load() > 0) {
        slowData.giveData();
        std::this_thread::sleep_for(10ms);
    }
    queuedData.giveData();
    if (busy.load() < 0)
        slowData.giveData();
    spinner.join();
    const Clock::duration slowHeld = slow.get();
    const Clock::duration queuedHeld = queued.get();
    pthread_setaffinity_np(pthread_self(), sizeof saved, &saved);
    if (busy.load() < 0)
        GTEST_SKIP() << "no real-time thread may be started here";

    // The readers' threads start when the system runs them, so the stall they saw may be a little
    // shorter than the one slept here: what counts is which read is held past the threshold.
    EXPECT_GT(slowHeld, Threshold);
    EXPECT_LT(queuedHeld, Threshold);
}

#endif

} // namespace
