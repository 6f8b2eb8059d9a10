// The scan's pure functions: figure texts, gauge percent, stopwatch rounding, path joining.
#include "HRTimer.h"
#include "ScanFigures.h"
#include "ScanPath.h"

#include <QTest>
#include <limits>

class tst_ScanFigures : public QObject
{
    Q_OBJECT

private slots:
    void bytesToKBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 KB";
        QTest::newRow("511 rounds down") << qint64(511) << "0 KB";
        QTest::newRow("512 half rounds up") << qint64(512) << "1 KB";
        QTest::newRow("1536 half rounds up") << qint64(1536) << "2 KB";
        QTest::newRow("2560 half rounds up") << qint64(2560) << "3 KB";
        QTest::newRow("one MiB") << qint64(1048576) << "1024 KB";
        QTest::newRow("beyond 32 bits, no separators")
            << qint64(5) * 1024 * 1024 * 1024 * 1024 << "5368709120 KB";
    }
    void bytesToKBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(qvx::BytesToKBytes(bytes)), text);
    }

    void secToTime_data()
    {
        QTest::addColumn<int>("secs");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "00:00:00";
        QTest::newRow("59") << 59 << "00:00:59";
        QTest::newRow("61") << 61 << "00:01:01";
        QTest::newRow("3599") << 3599 << "00:59:59";
        QTest::newRow("3600") << 3600 << "01:00:00";
        QTest::newRow("3725") << 3725 << "01:02:05";
        QTest::newRow("hours do not wrap at 24") << 86400 << "24:00:00";
        QTest::newRow("100 hours are not cut") << 360000 << "100:00:00";
        QTest::newRow("largest count") << std::numeric_limits<int>::max() << "596523:14:07";
        QTest::newRow("negative shows zero") << -5 << "00:00:00";
    }
    void secToTime()
    {
        QFETCH(int, secs);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(qvx::SecToTime(secs)), text);
    }

    void percentDone_data()
    {
        QTest::addColumn<qint64>("processed");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("a third") << qint64(1000000) << qint64(3000000) << 33;
        QTest::newRow("99.99 shows 99") << qint64(9999) << qint64(10000) << 99;
        QTest::newRow("all read") << qint64(3000) << qint64(3000) << 100;
        QTest::newRow("nothing found") << qint64(0) << qint64(0) << 0;
        QTest::newRow("read but nothing found") << qint64(700) << qint64(0) << 0;
        QTest::newRow("more read than found") << qint64(5000) << qint64(3000) << 100;
        QTest::newRow("huge sizes") << qint64(1) << (qint64(1) << 62) << 0;
    }
    void percentDone()
    {
        QFETCH(qint64, processed);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        QCOMPARE(qvx::PercentDone(processed, total), percent);
    }

    void runningFigures_data()
    {
        QTest::addColumn<uint>("elapsedMs");
        QTest::addColumn<qint64>("processed");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("speed");     // "-" keeps the old text
        QTest::addColumn<QString>("remaining"); // "-" keeps the old text
        QTest::newRow("worked example") << 2000u << qint64(1000000) << qint64(3000000) << "00:00:02"
                                        << "488 KB/s"
                                        << "00:00:04";
        QTest::newRow("less than 1 ms") << 0u << qint64(500) << qint64(3000) << "00:00:00"
                                        << "-"
                                        << "-";
        QTest::newRow("nothing read yet") << 1500u << qint64(0) << qint64(3000) << "00:00:01"
                                          << "0 KB/s"
                                          << "-";
        QTest::newRow("1023 B/s") << 1000u << qint64(1023) << qint64(1023) << "00:00:01"
                                  << "1 KB/s"
                                  << "00:00:00";
        QTest::newRow("511 B/s") << 1000u << qint64(511) << qint64(1022) << "00:00:01"
                                 << "0 KB/s"
                                 << "00:00:01";
        QTest::newRow("grew during the scan") << 1000u << qint64(4096) << qint64(1024) << "00:00:01"
                                              << "4 KB/s"
                                              << "00:00:00";
        QTest::newRow("3725 s running") << 3725000u << qint64(3725) << qint64(3725) << "01:02:05"
                                        << "0 KB/s"
                                        << "00:00:00";
        QTest::newRow("vanishing speed") << 4000000000u << qint64(1) << (qint64(1) << 50) << "1111:06:40"
                                         << "0 KB/s"
                                         << "596523:14:07";
    }
    void runningFigures()
    {
        QFETCH(uint, elapsedMs);
        QFETCH(qint64, processed);
        QFETCH(qint64, total);
        QFETCH(QString, running);
        QFETCH(QString, speed);
        QFETCH(QString, remaining);
        const qvx::RunningFigures figures = qvx::ComputeRunningFigures(elapsedMs, processed, total);
        const auto text = [](const std::optional<std::string>& value) {
            return value ? QString::fromStdString(*value) : QStringLiteral("-");
        };
        QCOMPARE(QString::fromStdString(figures.timeRunning), running);
        QCOMPARE(text(figures.readSpeed), speed);
        QCOMPARE(text(figures.timeRemaining), remaining);
    }

    void elapsedMs_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("stop");
        QTest::addColumn<qint64>("frequency");
        QTest::addColumn<uint>("ms");
        QTest::newRow("two seconds") << qint64(100) << qint64(2000000100) << qint64(1000000000) << 2000u;
        QTest::newRow("half rounds to even (down)") << qint64(0) << qint64(2500) << qint64(1000000) << 2u;
        QTest::newRow("half rounds to even (up)") << qint64(0) << qint64(3500) << qint64(1000000) << 4u;
        QTest::newRow("just under half") << qint64(0) << qint64(499) << qint64(1000000) << 0u;
        QTest::newRow("counter of 10 MHz") << qint64(0) << qint64(12345678) << qint64(10000000) << 1235u;
        QTest::newRow("saturates") << qint64(0) << std::numeric_limits<qint64>::max() << qint64(1000)
                                   << 4294967295u;
    }
    void elapsedMs()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, stop);
        QFETCH(qint64, frequency);
        QFETCH(uint, ms);
        QCOMPARE(qvx::THighResTimer::ElapsedMsBetween(start, stop, frequency), ms);
    }

    void stopwatchRuns()
    {
        qvx::THighResTimer stopwatch;
        QCOMPARE(stopwatch.ElapsedMs(), 0u);
        stopwatch.Start();
        QCOMPARE(stopwatch.ElapsedMs(), 0u); // Start copies the start into the end point
        QTRY_VERIFY((stopwatch.Stop(), stopwatch.ElapsedMs() >= 2));
    }

    void returnPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain folder") << "/data/photos"
                                      << "a.jpg"
                                      << "/data/photos/a.jpg";
        QTest::newRow("root gets no doubled separator") << "/"
                                                        << "etc"
                                                        << "/etc";
        QTest::newRow("trailing separator kept, not doubled") << "/data/"
                                                              << "a"
                                                              << "/data/a";
        QTest::newRow("relative text kept as typed") << "some/./dir"
                                                     << "b c"
                                                     << "some/./dir/b c";
        QTest::newRow("doubled separator inside kept") << "/data//x//"
                                                       << "a"
                                                       << "/data//x//a";
        QTest::newRow("listing mask") << "/data"
                                      << "*.*"
                                      << "/data/*.*";
    }
    void returnPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        const std::string nameText = name.toStdString();
        QCOMPARE(QString::fromStdString(qvx::ReturnPath(folder.toStdString(), nameText).native()), path);
    }

    void stringEndsWith_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("ends");
        QTest::newRow("empty suffix") << "abc"
                                      << "" << true;
        QTest::newRow("both empty") << ""
                                    << "" << true;
        QTest::newRow("matches") << "D:\\"
                                 << "\\" << true;
        QTest::newRow("differs") << "D:"
                                 << "\\" << false;
        QTest::newRow("case-sensitive") << "file.TXT"
                                        << ".txt" << false;
        QTest::newRow("shorter text") << "a"
                                      << "ab" << false;
        QTest::newRow("whole text") << "abc"
                                    << "abc" << true;
    }
    void stringEndsWith()
    {
        QFETCH(QString, text);
        QFETCH(QString, suffix);
        QFETCH(bool, ends);
        const std::string t = text.toStdString();
        const std::string s = suffix.toStdString();
        QCOMPARE(qvx::StringEndsWith(std::string_view(t), std::string_view(s)), ends);
    }
};

QTEST_GUILESS_MAIN(tst_ScanFigures)
#include "tst_ScanFigures.moc"
