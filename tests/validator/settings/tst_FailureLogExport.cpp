// The failure log file: its name, header, encoding, line ends and failures, on real files.
// Covers validator/settings/FailureLogExport.cpp.
#include "tests/validator/settings/FileSizeLimit.h"
#include "validator/settings/FailureLogExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fixed clock for the cases that use it, so names and headers compare exactly; its seconds are not
// zero, which keeps the time part in the header.
const QDateTime kNow(QDate(2024, 3, 5), QTime(7, 9, 59));

// Gives a marker instead of empty bytes when the file cannot be opened, so a missing file never
// compares equal to an expected empty or short content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Hidden entries are listed too and sorted by name, so a temporary or leftover file from a write
// shows up as an extra entry.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class tst_FailureLogExport : public QObject
{
    Q_OBJECT
private slots:
    void fileName_data();
    void fileName();
    void headerLine_data();
    void headerLine();
    void content();
    void writesIntoFolder_data();
    void writesIntoFolder();
    void unwritableFolder();
    void failedReplacementKeepsEarlierExport();
};

void tst_FailureLogExport::fileName_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");
    // The name takes year, month, day, hour and minute, zero-padded and in 24-hour form; seconds
    // and milliseconds are dropped, so a time of 23:59:59.999 still gives 2359 and does not roll
    // over to the next minute.
    QTest::newRow("morning") << kNow << "Quorvex Log 202403050709.txt";
    QTest::newRow("afternoon, 24-hour")
        << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)) << "Quorvex Log 199912312359.txt";
    QTest::newRow("midnight") << QDateTime(QDate(2030, 1, 1), QTime(0, 0)) << "Quorvex Log 203001010000.txt";
}

void tst_FailureLogExport::fileName()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    QCOMPARE(qvx::FailureLogExport::fileName(now), expected);
}

void tst_FailureLogExport::headerLine_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The header follows the locale's short date and time: the German locale gives two-digit day
    // and month with dots and a 24-hour clock, the US one month/day and AM/PM.
    QTest::newRow("de") << de << kNow << "Quorvex log as at 05.03.24 07:09:59";
    QTest::newRow("us") << us << kNow << "Quorvex log as at 3/5/24 7:09:59 AM";
    // At exactly midnight the time part is left out; the next row shows milliseconds do not count
    // against that, while a single second past midnight brings the time back.
    QTest::newRow("midnight") << de << QDateTime(QDate(2024, 3, 5), QTime(0, 0))
                              << "Quorvex log as at 05.03.24";
    QTest::newRow("midnight to the second")
        << de << QDateTime(QDate(2024, 3, 5), QTime(0, 0, 0, 700)) << "Quorvex log as at 05.03.24";
    QTest::newRow("one second past") << de << QDateTime(QDate(2024, 3, 5), QTime(0, 0, 1))
                                     << "Quorvex log as at 05.03.24 00:00:01";
}

void tst_FailureLogExport::headerLine()
{
    QFETCH(QLocale, locale);
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    QCOMPARE(qvx::FailureLogExport::headerLine(now, locale), expected);
}

void tst_FailureLogExport::content()
{
    const QLocale de(QLocale::German, QLocale::Germany);
    // Expected bytes: CRLF line ends, UTF-8 (each umlaut becomes two bytes), padded labels of
    // equal width, a blank line after the header and after the summary, then one line per failure
    // in the order given.
    QCOMPARE(qvx::FailureLogExport::content(
                 QStringLiteral("D:\\Daten"), 2,
                 {QStringLiteral("D:\\Daten\\a.bin"), QStringLiteral("D:\\Daten\\ä ö.txt")}, kNow, de),
             QByteArray("Quorvex log as at 05.03.24 07:09:59\r\n"
                        "\r\n"
                        "Folder scanned : D:\\Daten\r\n"
                        "Failures       : 2\r\n"
                        "\r\n"
                        "D:\\Daten\\a.bin\r\n"
                        "D:\\Daten\\\xc3\xa4 \xc3\xb6.txt\r\n"));
    // The count is written as given, also when it disagrees with the lines; no grouping.
    QCOMPARE(qvx::FailureLogExport::content(QString(), 12345, {}, kNow, de),
             QByteArray("Quorvex log as at 05.03.24 07:09:59\r\n\r\nFolder scanned : \r\n"
                        "Failures       : 12345\r\n\r\n"));
}

void tst_FailureLogExport::writesIntoFolder_data()
{
    QTest::addColumn<QString>("subFolder");
    QTest::addColumn<bool>("trailingSeparator");
    QTest::newRow("plain") << "logs" << false;
    QTest::newRow("trailing separator") << "logs" << true;
    QTest::newRow("non-ASCII") << QStringLiteral("Prüfberichte 検査 📁") << false;
}

void tst_FailureLogExport::writesIntoFolder()
{
    QFETCH(QString, subFolder);
    QFETCH(bool, trailingSeparator);
    QTemporaryDir dir;
    const QString folder = dir.filePath(subFolder);
    QVERIFY(QDir().mkpath(folder));
    const QStringList lines{folder + QStringLiteral("/Ünïcødé file.bin"), folder + QStringLiteral("/a\tb")};
    // With or without a trailing separator, the result path must have exactly one separator before
    // the file name.
    const QString given = trailingSeparator ? folder + QDir::separator() : folder;

    // The typed folder text is written as is, not the real path; the file must equal content()
    // called with its default locale.
    const auto result = qvx::FailureLogExport::write(given, QStringLiteral("typed text"), 2, lines, kNow);
    QVERIFY(result.ok);
    const QString expectedPath = folder + QDir::separator() + QStringLiteral("Quorvex Log 202403050709.txt");
    QCOMPARE(result.path, expectedPath);
    const QByteArray bytes = readAll(expectedPath);
    QCOMPARE(bytes, qvx::FailureLogExport::content(QStringLiteral("typed text"), 2, lines, kNow));
    // No UTF-8 byte-order mark may precede the header.
    QVERIFY(!bytes.startsWith("\xef\xbb\xbf"));
    QVERIFY(bytes.contains(lines.first().toUtf8() + "\r\n"));
    // Only the log remains in the folder, so write leaves no temporary file behind.
    QCOMPARE(entries(folder), QStringList{QStringLiteral("Quorvex Log 202403050709.txt")});

    // A second export in the same minute replaces the first.
    QVERIFY(qvx::FailureLogExport::write(given, QStringLiteral("typed text"), 0, {}, kNow).ok);
    // The zero count shows the second export's content replaced the first.
    QVERIFY(readAll(expectedPath).contains("Failures       : 0\r\n\r\n"));
    QCOMPARE(entries(folder).size(), 1);
}

void tst_FailureLogExport::unwritableFolder()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("not a folder"));
    {
        // An empty regular file, so the cases below can use a path that is a file rather than a
        // folder.
        QFile blocker(file);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // Three cases: the path is a file, a path below that file, and a folder that does not exist;
    // none of them may be created.
    for (const QString& folder :
         {file, file + QStringLiteral("/below"), dir.filePath(QStringLiteral("missing"))}) {
        const auto result = qvx::FailureLogExport::write(folder, QString(), 1, {QStringLiteral("x")}, kNow);
        QVERIFY(!result.ok);
        // The user learns where and why: the folder, then the system's own words.
        const QString where = QDir::toNativeSeparators(folder) + QStringLiteral(": ");
        // The reason must run more than three characters past the prefix, so an empty or trivial
        // system message fails the check.
        QVERIFY2(result.reason.startsWith(where) && result.reason.size() > where.size() + 3,
                 qPrintable(result.reason));
    }
    const auto noFolder = qvx::FailureLogExport::write(QString(), QString(), 1, {QStringLiteral("x")}, kNow);
    QVERIFY(!noFolder.ok);
    QCOMPARE(noFolder.reason, QStringLiteral("No folder was given."));
    // Nothing new appeared in the temporary folder and the blocker is still empty.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("not a folder")});
    QCOMPARE(QFileInfo(file).size(), 0);
}

void tst_FailureLogExport::failedReplacementKeepsEarlierExport()
{
    QTemporaryDir dir;
    QVERIFY(
        qvx::FailureLogExport::write(dir.path(), QStringLiteral("first"), 1, {QStringLiteral("old")}, kNow)
            .ok);
    // filePath() yields the same path write() used for this folder and minute.
    const QString path = qvx::FailureLogExport::filePath(dir.path(), kNow);
    const QByteArray earlier = readAll(path);

    // Each line is 54 characters plus CRLF, so 2000 lines make about 112000 bytes, far past the
    // 4096-byte limit below, and the write fails part-way.
    const QStringList many(2000, QStringLiteral("/a/rather/long/path/that/fails/to/fit/in/the/limit.bin"));
    {
        // Scoped so the limit and the ignored signal end before the earlier file is read back.
        FileSizeLimit limit(4096);
        if (!limit.ok())
            QSKIP("no file size limit on this system");
        const auto result =
            qvx::FailureLogExport::write(dir.path(), QStringLiteral("second"), 2000, many, kNow);
        QVERIFY(!result.ok);
        QVERIFY2(result.reason.startsWith(QDir::toNativeSeparators(dir.path()) + QStringLiteral(": ")) &&
                     result.reason.size() > dir.path().size() + 5,
                 qPrintable(result.reason));
    }
    // The earlier export stays byte for byte, and no partial or temporary file sits beside it.
    QCOMPARE(readAll(path), earlier);
    QCOMPARE(entries(dir.path()), QStringList{QFileInfo(path).fileName()});
}

QTEST_GUILESS_MAIN(tst_FailureLogExport)
#include "tst_FailureLogExport.moc"
