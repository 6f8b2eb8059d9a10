// Size and time texts of the download progress.
#include "SizeText.h"

#include <QTest>
#include <cstdint>
#include <limits>

class tst_SizeText : public QObject
{
    Q_OBJECT

private slots:
    void bytesToSizeStr_data();
    void bytesToSizeStr();
    void otherSeparators();
    void secsToTimeStr_data();
    void secsToTimeStr();
};

void tst_SizeText::bytesToSizeStr_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << qint64(0) << "0B";
    QTest::newRow("999") << qint64(999) << "999B";
    QTest::newRow("1024 stays bytes") << qint64(1024) << "1,024B";
    QTest::newRow("1025") << qint64(1025) << "1.0KB";
    QTest::newRow("1280 half rounds up") << qint64(1280) << "1.3KB";
    QTest::newRow("1177 just below half") << qint64(1177) << "1.1KB";
    QTest::newRow("1178 just above half") << qint64(1178) << "1.2KB";
    QTest::newRow("1048576 stays KB") << qint64(1048576) << "1,024.0KB";
    QTest::newRow("1048577") << qint64(1048577) << "1.00MB";
    QTest::newRow("1073741824 stays MB") << qint64(1073741824) << "1,024.00MB";
    QTest::newRow("1073741825") << qint64(1073741825) << "1.00GB";
    QTest::newRow("5000000") << qint64(5000000) << "4.77MB";
    QTest::newRow("1.5 MB") << qint64(1572864) << "1.50MB";
    QTest::newRow("4.5 MB") << qint64(4718592) << "4.50MB";
    QTest::newRow("1.125 MB half rounds up") << qint64(1179648) << "1.13MB";
    QTest::newRow("rounding carries") << qint64(1048575) << "1,024.0KB";
    QTest::newRow("terabytes grouped") << qint64(5) * 1024 * 1024 * 1024 * 1024 << "5,120.00GB";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "8,589,934,592.00GB";
    QTest::newRow("negative") << qint64(-1234) << "-1,234B";
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << "-9,223,372,036,854,775,808B";
}

void tst_SizeText::bytesToSizeStr()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);

    QCOMPARE(QString::fromStdString(BytesToSizeStr(size, ',', '.')), text);
}

void tst_SizeText::otherSeparators()
{
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    QCOMPARE(text(BytesToSizeStr(1234567890123, '.', ',')), "1.149,78GB");
    QCOMPARE(text(BytesToSizeStr(1234567, '\0', '.')), "1.18MB");
    // A locale's thousands separator may be a narrow no-break space, more than one byte in UTF-8.
    QCOMPARE(text(BytesToSizeStr(12345678901, "\u202F", ",")), "11,50GB");
    QCOMPARE(text(BytesToSizeStr(2000000000000, "\u202F", ",")), QString::fromUtf8("1\u202F862,65GB"));
}

void tst_SizeText::secsToTimeStr_data()
{
    QTest::addColumn<qint32>("secs");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0 << "00:00:00";
    QTest::newRow("59") << 59 << "00:00:59";
    QTest::newRow("60") << 60 << "00:01:00";
    QTest::newRow("3599") << 3599 << "00:59:59";
    QTest::newRow("3600") << 3600 << "01:00:00";
    QTest::newRow("3661") << 3661 << "01:01:01";
    QTest::newRow("360000") << 360000 << "100:00:00";
    QTest::newRow("largest") << std::numeric_limits<qint32>::max() << "596523:14:07";
    QTest::newRow("negative") << -5 << "00:00:00";
    QTest::newRow("most negative") << std::numeric_limits<qint32>::min() << "00:00:00";
}

void tst_SizeText::secsToTimeStr()
{
    QFETCH(qint32, secs);
    QFETCH(QString, text);

    QCOMPARE(QString::fromStdString(SecsToTimeStr(secs)), text);
}

QTEST_APPLESS_MAIN(tst_SizeText)
#include "tst_SizeText.moc"
