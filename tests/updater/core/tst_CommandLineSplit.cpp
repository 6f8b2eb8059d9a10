// Splitting of raw Windows command lines into the updater's arguments.
#include "CommandLineSplit.h"

#include <QStringList>
#include <QTest>

class tst_CommandLineSplit : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
};

void tst_CommandLineSplit::split_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("program only") << QByteArray("Wrenlift.exe") << QStringList{};
    QTest::newRow("empty line") << QByteArray("") << QStringList{};
    QTest::newRow("quoted program path with blanks")
        << QByteArray("\"C:\\Program Files\\Wrenlift.exe\" -VERSION:1.0") << QStringList{"-VERSION:1.0"};
    QTest::newRow("blanks collapse") << QByteArray("w   -a    -b  ") << QStringList{"-a", "-b"};
    QTest::newRow("control characters separate")
        << QByteArray("w\t-a\r\n-b\x01-c\x1F-d") << QStringList{"-a", "-b", "-c", "-d"};
    QTest::newRow("quoted run keeps blanks")
        << QByteArray("w -STORE:\"C:\\My Downloads\\New\"") << QStringList{"-STORE:C:\\My Downloads\\New"};
    QTest::newRow("argument quoted as a whole")
        << QByteArray("w \"-VERSION:2.1\"") << QStringList{"-VERSION:2.1"};
    QTest::newRow("quotes in the middle")
        << QByteArray("w -NAME:My\" \"App x") << QStringList{"-NAME:My App", "x"};
    QTest::newRow("unclosed quote runs to the end")
        << QByteArray("w -NAME:\"My App -VERSION:1") << QStringList{"-NAME:My App -VERSION:1"};
    QTest::newRow("backslash before quote stays and quote closes")
        << QByteArray("w \"-STORE:C:\\dir\\\" -VERSION:1") << QStringList{"-STORE:C:\\dir\\", "-VERSION:1"};
    QTest::newRow("pair of quotes at start is skipped")
        << QByteArray("w \"\"-VERSION:1 \"\" -NAME:x") << QStringList{"-VERSION:1", "-NAME:x"};
    QTest::newRow("pairs and blanks at start are skipped")
        << QByteArray("w \"\" \"\"\"\" -a") << QStringList{"-a"};
    QTest::newRow("empty quotes inside an argument") << QByteArray("w ab\"\"cd") << QStringList{"abcd"};
    QTest::newRow("lone quote at the end ends the line") << QByteArray("w -a \"") << QStringList{"-a"};
    QTest::newRow("quoted blank is an argument") << QByteArray("w \" \" -a") << QStringList{" ", "-a"};
    QTest::newRow("pair then quoted run") << QByteArray("w \"\"\"x y\"") << QStringList{"x y"};
    QTest::newRow("UTF-8 is no separator") << QByteArray("w -NAME:Gr\xC3\xB6\xC3\x9F"
                                                         "e")
                                           << QStringList{QString::fromUtf8("-NAME:Größe")};
    QTest::newRow("line ends at NUL") << QByteArray("w -a\0 -b", 8) << QStringList{"-a"};
}

void tst_CommandLineSplit::split()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, arguments);

    QStringList actual;
    for (const std::string& argument :
         splitCommandLineArguments(std::string_view(line.constData(), line.size())))
        actual << QString::fromStdString(argument);
    QCOMPARE(actual, arguments);
}

QTEST_APPLESS_MAIN(tst_CommandLineSplit)
#include "tst_CommandLineSplit.moc"
