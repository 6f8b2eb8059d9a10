// Version ordering of the update check, run by run, as a table.
#include "VersionCompare.h"

#include <QTest>
#include <string>

class tst_VersionCompare : public QObject
{
    Q_OBJECT

private slots:
    void compare_data();
    void compare();
};

void tst_VersionCompare::compare_data()
{
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<QByteArray>("installed");
    QTest::addColumn<int>("order");

    QTest::newRow("last part higher") << QByteArray("1.0.0.9") << QByteArray("1.0.0.8") << 1;
    QTest::newRow("equal is current") << QByteArray("1.0.0.8") << QByteArray("1.0.0.8") << 0;
    QTest::newRow("1.10 after 1.9") << QByteArray("1.10") << QByteArray("1.9") << 1;
    QTest::newRow("2.0 before 10.0") << QByteArray("2.0") << QByteArray("10.0") << -1;
    QTest::newRow("more parts") << QByteArray("1.0.1") << QByteArray("1.0") << 1;
    QTest::newRow("1.0 before 1.0.0") << QByteArray("1.0") << QByteArray("1.0.0") << -1;
    QTest::newRow("lower case after capital") << QByteArray("1.0b") << QByteArray("1.0B") << 1;
    QTest::newRow("installed with trailing blank") << QByteArray("1.0") << QByteArray("1.0 ") << -1;
    QTest::newRow("leading zeros ignored") << QByteArray("1.01") << QByteArray("1.1") << 0;
    QTest::newRow("zero run and zeros") << QByteArray("1.000") << QByteArray("1.0") << 0;
    QTest::newRow("numbers past 64 bits")
        << QByteArray("1.100000000000000000000000") << QByteArray("1.99999999999999999999999") << 1;
    QTest::newRow("text run compares bytes") << QByteArray("1.0 beta") << QByteArray("1.0 alpha") << 1;
    QTest::newRow("text run, prefix is less") << QByteArray("1.0-rc") << QByteArray("1.0-rc.1") << -1;
    QTest::newRow("digit against text run by bytes") << QByteArray("1.0a") << QByteArray("1.0.1") << 1;
    QTest::newRow("bytes unsigned") << QByteArray("1.\xC3\xA9") << QByteArray("1.z") << 1;
    QTest::newRow("empty before anything") << QByteArray("") << QByteArray("0") << -1;
    QTest::newRow("both empty") << QByteArray("") << QByteArray("") << 0;
    QTest::newRow("something over empty") << QByteArray("1") << QByteArray("") << 1;
}

void tst_VersionCompare::compare()
{
    QFETCH(QByteArray, offered);
    QFETCH(QByteArray, installed);
    QFETCH(int, order);

    const std::string a = offered.toStdString();
    const std::string b = installed.toStdString();
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    QCOMPARE(sign(compareVersions(a, b)), order);
    QCOMPARE(sign(compareVersions(b, a)), -order);
    QCOMPARE(isUpdateAvailable(a, b), order > 0);
}

QTEST_APPLESS_MAIN(tst_VersionCompare)
#include "tst_VersionCompare.moc"
