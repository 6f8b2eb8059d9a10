/*
 * Keeps a short deque of (time, bytes so far) samples. The time left comes from the rate between
 * the oldest and newest sample, minus the time since the newest arrival.
 */
#include "updater/net/TimeLeftEstimate.h"

#include <cmath>

namespace wrenlift {

void TimeLeftEstimate::add(qint64 atMs, qint64 bytes)
{
    if (!m_samples.empty() && m_samples.back().bytes == bytes)
        return; // nothing new: the last arrival keeps its time, so a stall shows
    m_samples.push_back({atMs, bytes});
    // At least two samples are kept however old, so a slow trickle still leaves a span to measure.
    while (m_samples.size() > 2 && atMs - m_samples.front().atMs > windowMs)
        m_samples.pop_front();
}

std::optional<qint64> TimeLeftEstimate::secondsLeft(qint64 total, qint64 nowMs) const
{
    if (m_samples.empty() || total <= 0)
        return std::nullopt;
    const Sample& newest = m_samples.back();
    if (newest.bytes >= total)
        return 0;
    if (nowMs - newest.atMs >= stallMs)
        return std::nullopt;
    const Sample& oldest = m_samples.front();
    const qint64 span = newest.atMs - oldest.atMs;
    const qint64 arrived = newest.bytes - oldest.bytes;
    if (span < minimumSpanMs || arrived <= 0)
        return std::nullopt;
    const double bytesPerMs = static_cast<double>(arrived) / static_cast<double>(span);
    // Example: 1,000,000 bytes over 2000 ms is 500 bytes/ms. With 1,500,000 bytes left and 500 ms
    // since the newest sample, msLeft is 3000 - 500 = 2500, returned as 3 seconds.
    const double msLeft = static_cast<double>(total - newest.bytes) / bytesPerMs - (nowMs - newest.atMs);
    return static_cast<qint64>(std::ceil(std::max(msLeft, 0.0) / 1000.0));
}

} // namespace wrenlift
