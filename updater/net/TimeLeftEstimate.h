// The time a download still needs, from what arrived in the last few seconds rather than since the
// start, so that it follows a changing speed, and that says "unknown" rather than guess while nothing
// arrives or too little is known.
#pragma once

#include <QtGlobal>
#include <deque>
#include <optional>

namespace wrenlift {

class TimeLeftEstimate
{
public:
    // Samples older than this, measured from the newest, are forgotten.
    static constexpr qint64 windowMs = 5000;
    // Less than this much time between the oldest and the newest sample tells nothing yet.
    static constexpr qint64 minimumSpanMs = 1000;
    // Once nothing has arrived for this long, the time left is unknown.
    static constexpr qint64 stallMs = 3000;

    // `bytes` received in all at `atMs` (milliseconds on any clock that only goes forward).
    void add(qint64 atMs, qint64 bytes);
    void clear() { m_samples.clear(); }

    // Whole seconds still needed for `total` bytes, as seen at `nowMs`; nullopt when unknown.
    std::optional<qint64> secondsLeft(qint64 total, qint64 nowMs) const;

private:
    struct Sample
    {
        qint64 atMs;
        qint64 bytes;
    };
    std::deque<Sample> m_samples;
};

} // namespace wrenlift
