// The file kept beside a partial download lies in a folder others may write to: only its exact form is
// taken, anything else means "start over".
// Covers updater/net/ResumeInfo.cpp.
#include "updater/net/ResumeInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using wrenlift::maxResumeInfoBytes;
using wrenlift::readResumeInfo;
using wrenlift::ResumeInfo;
using wrenlift::resumeUrlKey;
using wrenlift::writeResumeInfo;

class tst_ResumeInfo : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void refusesAnythingElse_data();
    void refusesAnythingElse();
    void refusesWhatIsNoFile();
};

void tst_ResumeInfo::roundTrip_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("validator");
    QTest::newRow("etag") << "http://example.org/setup.exe" << QByteArray("\"abc-123\"");
    QTest::newRow("date") << "127.0.0.1:8080/a b.exe" << QByteArray("Mon, 14 Dec 2026 09:00:00 GMT");
    QTest::newRow("non-ASCII address") << QString::fromUtf8("https://example.org/gr\xC3\xB6\xC3\x9F"
                                                            "e.exe?x=1&y=%20")
                                       << QByteArray("\"v\"");
}

void tst_ResumeInfo::roundTrip()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, validator);
    QTemporaryDir dir;
    const QString path = dir.filePath("setup.exe.wl!.resume");
    QVERIFY(writeResumeInfo(path, {url, validator}));
    const auto read = readResumeInfo(path);
    QVERIFY(read);
    QCOMPARE(read->url, resumeUrlKey(url));
    QCOMPARE(read->validator, validator);
}

void tst_ResumeInfo::refusesAnythingElse_data()
{
    QTest::addColumn<QByteArray>("contents");
    const QByteArray good = "wrenlift-resume 1\nurl=http://h/x\nvalidator=\"v\"\n";
    QTest::newRow("the good form itself, without the last line end") << good.chopped(1);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other header") << QByteArray("wrenlift-resume 2\nurl=http://h/x\nvalidator=\"v\"\n");
    QTest::newRow("lines swapped") << QByteArray("wrenlift-resume 1\nvalidator=\"v\"\nurl=http://h/x\n");
    QTest::newRow("extra line") << good + "more=1\n";
    QTest::newRow("empty validator") << QByteArray("wrenlift-resume 1\nurl=http://h/x\nvalidator=\n");
    QTest::newRow("control in validator")
        << QByteArray("wrenlift-resume 1\nurl=http://h/x\nvalidator=\"v\x01\"\n");
    QTest::newRow("CR line ends") << QByteArray("wrenlift-resume 1\r\nurl=http://h/x\r\nvalidator=\"v\"\r\n");
    QTest::newRow("validator too long")
        << QByteArray("wrenlift-resume 1\nurl=http://h/x\nvalidator=") + QByteArray(257, 'a') + '\n';
    QTest::newRow("binary url") << QByteArray("wrenlift-resume 1\nurl=http://h/\xFF\nvalidator=\"v\"\n");
    QTest::newRow("far too long") << good + QByteArray(maxResumeInfoBytes, '\n');
}

void tst_ResumeInfo::refusesAnythingElse()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    const QString path = dir.filePath("x.resume");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    const bool accepted = QByteArray(QTest::currentDataTag()).startsWith("the good form");
    QCOMPARE(readResumeInfo(path).has_value(), accepted);
}

void tst_ResumeInfo::refusesWhatIsNoFile()
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good");
    QVERIFY(writeResumeInfo(good, {"http://h/x", "\"v\""}));
    QVERIFY(readResumeInfo(good));
    QVERIFY(QFile::link(good, dir.filePath("link")));
    QVERIFY(!readResumeInfo(dir.filePath("link")));
    QVERIFY(!readResumeInfo(dir.filePath("missing")));
    QVERIFY(!readResumeInfo(dir.path()));
    QVERIFY(!readResumeInfo(QStringLiteral("/proc/self/mem")));
}

QTEST_GUILESS_MAIN(tst_ResumeInfo)
#include "tst_ResumeInfo.moc"
