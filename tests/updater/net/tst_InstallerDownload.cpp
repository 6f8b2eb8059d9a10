// The installer download's own rules that need no server: the names a finished file may take beside an
// existing one, and how large a file without an announced length may grow.
// Covers the rules of updater/net/InstallerDownload.cpp; its transfers are covered through tst_UpdateSession
// and the window's tests.
#include "updater/net/InstallerDownload.h"

#include <QFile>
#include <QTemporaryDir>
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
    void partialNamesFit_data();
    void partialNamesFit();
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

void tst_InstallerDownload::partialNamesFit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("partial"); // "" where it is cut
    QTest::newRow("short") << "setup.exe"
                           << "setup.exe.wl!";
    QTest::newRow("longest kept whole") << QString(244, u'a') << QString(244, u'a') + ".wl!";
    QTest::newRow("245 bytes") << QString(245, u'a') << "";
    QTest::newRow("255 bytes") << QString(251, u'a') + ".exe"
                               << "";
    QTest::newRow("255 bytes of two-byte letters") << QString(125, u'\u00e9') + "a.exe"
                                                   << "";
    QTest::newRow("letters beyond the BMP") << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(62) + ".exe"
                                            << "";
}

// Whatever the installer's name, its partial file, lock and resume file can be made: real files, in a
// real folder.
void tst_InstallerDownload::partialNamesFit()
{
    QFETCH(QString, name);
    QFETCH(QString, partial);
    const QString made = InstallerDownload::partialName(name);
    if (!partial.isEmpty())
        QCOMPARE(made, partial);
    else
        QVERIFY(made != InstallerDownload::partialName(name + "x")); // two names that begin alike keep apart
    QCOMPARE(made, InstallerDownload::partialName(name));            // the next run finds it again
    QVERIFY(made.endsWith(QStringLiteral(".wl!")));
    QTemporaryDir folder;
    for (const char* suffix : {"", ".lock", ".resume"}) {
        QFile file(folder.filePath(made + QLatin1String(suffix)));
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::NewOnly), qPrintable(file.errorString()));
    }
    QFile installer(folder.filePath(name));
    QVERIFY2(installer.open(QIODevice::WriteOnly), qPrintable(installer.errorString()));
}

QTEST_GUILESS_MAIN(tst_InstallerDownload)
#include "tst_InstallerDownload.moc"
