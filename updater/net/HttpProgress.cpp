// Progress arithmetic of HttpClient, kept free of any network state so it can be checked in a table.
#include "updater/net/HttpProgress.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wrenlift {

namespace {

// Clamping in double before the cast keeps the conversion within qint32's range, where an
// out-of-range value would be undefined.
qint32 clampToInt32(double value)
{
    constexpr double low = std::numeric_limits<qint32>::min();
    constexpr double high = std::numeric_limits<qint32>::max();
    return static_cast<qint32>(std::clamp(value, low, high));
}

} // namespace

double roundHalfEven(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction < 0.5) {
        return below;
    }
    if (fraction > 0.5) {
        return below + 1.0;
    }
    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

HttpProgress computeHttpProgress(const QString& contentType, qint64 dataSize, qint64 bytesRead,
                                 qint64 elapsedMilliseconds, qint64 startOffset)
{
    HttpProgress p;
    p.contentType = contentType;
    p.dataSize = std::max<qint64>(dataSize, 0);
    p.bytesRead = std::max<qint64>(bytesRead, 0);
    // The integer division truncates before conversion, so 2999 ms counts as 2 seconds.
    p.elapsedTime = clampToInt32(static_cast<double>(std::max<qint64>(elapsedMilliseconds, 0) / 1000));

    const double elapsed = p.elapsedTime;
    const double total = static_cast<double>(p.dataSize);
    const double read = static_cast<double>(p.bytesRead);

    // Clamped to what was read, so the fresh byte count is never negative.
    const double start = static_cast<double>(std::clamp<qint64>(startOffset, 0, p.bytesRead));
    const double fresh = read - start;
    if (start == 0.0) {
        // With 250 of 1000 bytes read in 10 s, the expected total is 40 s and 30 s remain; nothing
        // read or no length gives minus the elapsed seconds.
        const double expectedTotalTime = read > 0 ? roundHalfEven(total / read * elapsed) : 0.0;
        p.estimatedTimeLeft = clampToInt32(expectedTotalTime - elapsed);
    } else {
        // The same estimate, counting only what came in this transfer.
        p.estimatedTimeLeft = fresh > 0 ? clampToInt32(roundHalfEven((total - read) / fresh * elapsed)) : 0;
        if (p.dataSize == 0)
            p.estimatedTimeLeft = -1;
    }

    if (p.dataSize > 0) {
        // Reads past the announced length are capped at 100.
        p.percentsDone = static_cast<quint8>(std::clamp(roundHalfEven(read * 100.0 / total), 0.0, 100.0));
    }

    const double kilobytes = fresh / 1024.0;
    // Under one whole second the kilobytes are reported undivided.
    p.transferRate = static_cast<float>(p.elapsedTime > 0 ? kilobytes / elapsed : kilobytes);
    return p;
}

} // namespace wrenlift
