// The figures a download reports after every block, and the pure arithmetic that derives them.
#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace wrenlift {

struct HttpProgress
{
    QString contentType;
    qint64 dataSize = 0;          // announced Content-Length; 0 when the server announced none
    qint64 bytesRead = 0;         // bytes received and written so far
    qint32 elapsedTime = 0;       // whole seconds since the transfer began
    qint32 estimatedTimeLeft = 0; // seconds; never positive when no length was announced
    quint8 percentsDone = 0;      // 0..100; 0 when no length was announced
    float transferRate = 0.0F;    // KB (1024 bytes) per second, averaged since the start
};

// Rounds to the nearest integer, an exact half to the even neighbour.
double roundHalfEven(double value);

// The values of one progress report, from the counters and the milliseconds since the transfer began.
// A resumed transfer began with `startOffset` bytes already on disk: they count towards bytesRead and the
// percentage, but not towards the rate or the time left.
HttpProgress computeHttpProgress(const QString& contentType, qint64 dataSize, qint64 bytesRead,
                                 qint64 elapsedMilliseconds, qint64 startOffset = 0);

} // namespace wrenlift

Q_DECLARE_METATYPE(wrenlift::HttpProgress)
