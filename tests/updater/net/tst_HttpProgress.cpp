// The progress figures of a download, from the counters and the time since the start.
// Covers updater/net/HttpProgress.cpp, updater/net/TimeLeftEstimate.cpp.
#include "updater/net/HttpProgress.h"
#include "updater/net/TimeLeftEstimate.h"

#include <QTest>

using wrenlift::computeHttpProgress;
using wrenlift::HttpProgress;
using wrenlift::roundHalfEven;
using wrenlift::TimeLeftEstimate;

class TestHttpProgress : public QObject
{
    Q_OBJECT
private slots:
    void roundsHalfToEven_data();
    void roundsHalfToEven();
    void figures_data();
    void figures();
    void timeLeft_data();
    void timeLeft();
};

void TestHttpProgress::roundsHalfToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("half down to even") << 0.5 << 0.0;
    QTest::newRow("half up to even") << 1.5 << 2.0;
    QTest::newRow("two and a half") << 2.5 << 2.0;
    QTest::newRow("below half") << 2.4999 << 2.0;
    QTest::newRow("above half") << 2.5001 << 3.0;
    QTest::newRow("negative half") << -1.5 << -2.0;
    QTest::newRow("whole") << 7.0 << 7.0;
}

void TestHttpProgress::roundsHalfToEven()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(roundHalfEven(value), rounded);
}

void TestHttpProgress::figures_data()
{
    QTest::addColumn<qint64>("dataSize");
    QTest::addColumn<qint64>("bytesRead");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("timeLeft");
    QTest::addColumn<int>("percent");
    QTest::addColumn<float>("rate");

    QTest::newRow("a third after 12 s")
        << qint64(4718592) << qint64(1572864) << qint64(12000) << 12 << 24 << 33 << 128.0F;
    QTest::newRow("seconds truncated")
        << qint64(4096) << qint64(1024) << qint64(1999) << 1 << 3 << 25 << 1.0F;
    QTest::newRow("first second: rate is KB so far")
        << qint64(100000) << qint64(4096) << qint64(999) << 0 << 0 << 4 << 4.0F;
    QTest::newRow("percent tie down to even")
        << qint64(800) << qint64(100) << qint64(0) << 0 << 0 << 12 << float(100.0 / 1024.0);
    QTest::newRow("percent tie up to even")
        << qint64(800) << qint64(300) << qint64(0) << 0 << 0 << 38 << float(300.0 / 1024.0);
    QTest::newRow("time tie down to even")
        << qint64(5) << qint64(2) << qint64(1000) << 1 << 1 << 40 << float(2.0 / 1024.0);
    QTest::newRow("time tie up to even")
        << qint64(7) << qint64(2) << qint64(1000) << 1 << 3 << 29 << float(2.0 / 1024.0);
    QTest::newRow("complete") << qint64(4096) << qint64(4096) << qint64(3000) << 3 << 0 << 100
                              << float(4.0 / 3.0);
    QTest::newRow("no length: time left negative")
        << qint64(0) << qint64(5120) << qint64(2500) << 2 << -2 << 0 << 2.5F;
    QTest::newRow("no length, first second")
        << qint64(0) << qint64(2048) << qint64(10) << 0 << 0 << 0 << 2.0F;
    QTest::newRow("beyond 32 bits") << (qint64(5) << 30) << (qint64(3) << 30) << qint64(60000) << 60 << 40
                                    << 60 << 52428.8F;
}

void TestHttpProgress::figures()
{
    QFETCH(qint64, dataSize);
    QFETCH(qint64, bytesRead);
    QFETCH(qint64, elapsedMs);
    const HttpProgress p = computeHttpProgress(QStringLiteral("text/xml"), dataSize, bytesRead, elapsedMs);
    QCOMPARE(p.contentType, QStringLiteral("text/xml"));
    QCOMPARE(p.dataSize, dataSize);
    QCOMPARE(p.bytesRead, bytesRead);
    QTEST(int(p.elapsedTime), "elapsed");
    QTEST(int(p.estimatedTimeLeft), "timeLeft");
    QTEST(int(p.percentsDone), "percent");
    QTEST(p.transferRate, "rate");
}

void TestHttpProgress::timeLeft_data()
{
    using Samples = QList<QPair<qint64, qint64>>; // (ms, bytes received in all)
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<qint64>("secondsLeft"); // -1: unknown
    QTest::newRow("nothing yet") << Samples{} << qint64(1000) << qint64(0) << qint64(-1);
    QTest::newRow("first second") << Samples{{0, 0}, {500, 500}} << qint64(10000) << qint64(500)
                                  << qint64(-1);
    QTest::newRow("steady 1000 B/s") << Samples{{0, 0}, {1000, 1000}, {2000, 2000}} << qint64(10000)
                                     << qint64(2000) << qint64(8);
    QTest::newRow("time since the last block counts")
        << Samples{{0, 0}, {2000, 2000}} << qint64(10000) << qint64(2500) << qint64(8);
    QTest::newRow("follows a faster speed") << Samples{{0, 0}, {10000, 1000}, {11000, 11000}, {12000, 21000}}
                                            << qint64(41000) << qint64(12000) << qint64(2);
    QTest::newRow("stalled") << Samples{{0, 0}, {1000, 1000}, {2000, 2000}} << qint64(10000) << qint64(5000)
                             << qint64(-1);
    QTest::newRow("repeated figure is no arrival")
        << Samples{{0, 0}, {2000, 2000}, {4000, 2000}, {5100, 2000}} << qint64(10000) << qint64(5100)
        << qint64(-1);
    QTest::newRow("complete") << Samples{{0, 0}, {100, 10000}} << qint64(10000) << qint64(100) << qint64(0);
    QTest::newRow("no total") << Samples{{0, 0}, {2000, 2000}} << qint64(0) << qint64(2000) << qint64(-1);
}

void TestHttpProgress::timeLeft()
{
    using Samples = QList<QPair<qint64, qint64>>;
    QFETCH(Samples, samples);
    QFETCH(qint64, total);
    QFETCH(qint64, nowMs);
    QFETCH(qint64, secondsLeft);
    TimeLeftEstimate estimate;
    for (const auto& [at, bytes] : samples)
        estimate.add(at, bytes);
    QCOMPARE(estimate.secondsLeft(total, nowMs).value_or(-1), secondsLeft);
}

QTEST_GUILESS_MAIN(TestHttpProgress)
#include "tst_HttpProgress.moc"
