// Which installer names from a PAD file may be used as a file name inside the store folder.
#include "FileNameCheck.h"

#include <QTest>

class tst_FileNameCheck : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
};

void tst_FileNameCheck::check_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("plain");

    QTest::newRow("installer") << QByteArray("setup-1.2.exe") << true;
    QTest::newRow("no extension") << QByteArray("installer") << true;
    QTest::newRow("blanks inside") << QByteArray("My App Setup.msi") << true;
    QTest::newRow("leading dot") << QByteArray(".hidden") << true;
    QTest::newRow("dots inside") << QByteArray("app..v2.zip") << true;
    QTest::newRow("UTF-8") << QByteArray("Gr\xC3\xB6\xC3\x9F"
                                         "e.exe")
                           << true;
    QTest::newRow("device-like but longer") << QByteArray("CONSOLE.exe") << true;
    QTest::newRow("COM10") << QByteArray("COM10.txt") << true;
    QTest::newRow("255 bytes") << QByteArray(251, 'a').append(".exe") << true;

    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("256 bytes") << QByteArray(252, 'a').append(".exe") << false;
    QTest::newRow("dot") << QByteArray(".") << false;
    QTest::newRow("dot dot") << QByteArray("..") << false;
    QTest::newRow("backslash climb") << QByteArray("..\\evil.exe") << false;
    QTest::newRow("slash climb") << QByteArray("../evil.exe") << false;
    QTest::newRow("absolute unix") << QByteArray("/etc/x") << false;
    QTest::newRow("sub folder") << QByteArray("sub/setup.exe") << false;
    QTest::newRow("drive") << QByteArray("C:setup.exe") << false;
    QTest::newRow("drive root") << QByteArray("C:\\setup.exe") << false;
    QTest::newRow("UNC") << QByteArray("\\\\server\\share\\setup.exe") << false;
    QTest::newRow("stream") << QByteArray("setup.exe:Zone.Identifier") << false;
    QTest::newRow("newline") << QByteArray("setup\n.exe") << false;
    QTest::newRow("tab") << QByteArray("setup\t.exe") << false;
    QTest::newRow("DEL") << QByteArray("setup\x7F.exe") << false;
    QTest::newRow("wildcard") << QByteArray("setup*.exe") << false;
    QTest::newRow("question mark") << QByteArray("setup?.exe") << false;
    QTest::newRow("quote") << QByteArray("\"setup.exe\"") << false;
    QTest::newRow("angle and pipe") << QByteArray("a<b>|c.exe") << false;
    QTest::newRow("trailing dot") << QByteArray("setup.exe.") << false;
    QTest::newRow("trailing blank") << QByteArray("setup.exe ") << false;
    QTest::newRow("CON") << QByteArray("CON") << false;
    QTest::newRow("con with extension") << QByteArray("con.exe") << false;
    QTest::newRow("nul with two extensions") << QByteArray("Nul.tar.gz") << false;
    QTest::newRow("device with blank before dot") << QByteArray("AUX .txt") << false;
    QTest::newRow("PRN") << QByteArray("prn.msi") << false;
    QTest::newRow("COM1") << QByteArray("COM1") << false;
    QTest::newRow("com9 with extension") << QByteArray("com9.exe") << false;
    QTest::newRow("LPT1") << QByteArray("lpt1.exe") << false;
    QTest::newRow("LPT superscript") << QByteArray("LPT\xC2\xB9.exe") << false;
    QTest::newRow("CONOUT$") << QByteArray("conout$") << false;
}

void tst_FileNameCheck::check()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, plain);

    QCOMPARE(isPlainFileName(std::string_view(name.constData(), name.size())), plain);
}

QTEST_APPLESS_MAIN(tst_FileNameCheck)
#include "tst_FileNameCheck.moc"
