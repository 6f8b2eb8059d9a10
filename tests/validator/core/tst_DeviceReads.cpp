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

} // namespace
