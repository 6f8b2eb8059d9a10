// The installer download's own rules that need no server: the names a finished file may take beside an
// existing one, and how large a file without an announced length may grow.
#include "updater/net/InstallerDownload.h"

#include <QTest>

using wrenlift::InstallerDownload;

class tst_InstallerDownload : public QObject
{
    Q_OBJECT
private slots:
    void alternativeNames_data();
    void alternativeNames();
    void sizeBounds_data();
    void sizeBounds();
};

void tst_InstallerDownload::alternativeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("alternative");
    QTest::newRow("extension") << "setup.exe" << 1 << "setup (1).exe";
    QTest::newRow("last extension only") << "demo-2.0.msi" << 2 << "demo-2.0 (2).msi";
    QTest::newRow("no extension") << "installer" << 3 << "installer (3)";
    QTest::newRow("leading dot is no extension") << ".setup" << 1 << ".setup (1)";
}

void tst_InstallerDownload::alternativeNames()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, alternative);
    QCOMPARE(InstallerDownload::alternativeName(name, number), alternative);
}

void tst_InstallerDownload::sizeBounds_data()
{
    QTest::addColumn<qint64>("sizeHint");
    QTest::addColumn<qint64>("bound");
    const qint64 mib = 1024 * 1024;
    QTest::newRow("unknown size") << qint64(0) << InstallerDownload::fixedSizeBound;
    QTest::newRow("10 MiB") << 10 * mib << 20 * mib + InstallerDownload::sizeHintMargin;
    QTest::newRow("nonsense size") << qint64(-5) << InstallerDownload::fixedSizeBound;
    QTest::newRow("beyond the fixed bound")
        << 3 * InstallerDownload::fixedSizeBound
        << 6 * InstallerDownload::fixedSizeBound + InstallerDownload::sizeHintMargin;
}

void tst_InstallerDownload::sizeBounds()
{
    QFETCH(qint64, sizeHint);
    QFETCH(qint64, bound);
    QCOMPARE(InstallerDownload::sizeBoundFor(sizeHint), bound);
}

QTEST_GUILESS_MAIN(tst_InstallerDownload)
#include "tst_InstallerDownload.moc"
