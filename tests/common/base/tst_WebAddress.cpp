// The shared rules on Qt's types: "http://" assumed before an address without a scheme, which addresses
// are web addresses, and path <-> text.
// Covers common/base/WebAddress.cpp, common/base/PathText.cpp.
#include "common/base/PathText.h"
#include "common/base/WebAddress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

// Data-driven Qt tests: each _data slot fills rows, and the slot of the same name runs once per
// row.
class tst_WebAddress : public QObject
{
    Q_OBJECT
private slots:
    void withAssumedScheme_data();
    void withAssumedScheme();
    void isWebAddress_data();
    void isWebAddress();
    void pathTextRoundTrip_data();
    void pathTextRoundTrip();
};

void tst_WebAddress::withAssumedScheme_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");

    QTest::newRow("no scheme") << "example.org/pad.xml"
                               << "http://example.org/pad.xml";
    // A port after the host is not a scheme, because the pattern needs "://" right after the
    // letters.
    QTest::newRow("host and port") << "127.0.0.1:8080/pad.xml"
                                   << "http://127.0.0.1:8080/pad.xml";
    QTest::newRow("name and port") << "localhost:8080/pad.xml"
                                   << "http://localhost:8080/pad.xml";
    QTest::newRow("empty") << ""
                           << "http://";
    QTest::newRow("https") << "https://example.org/pad.xml"
                           << "https://example.org/pad.xml";
    QTest::newRow("capitals kept") << "HTTP://Example.org/pad.xml"
                                   << "HTTP://Example.org/pad.xml";
    QTest::newRow("other scheme kept") << "ftp://example.org/pad.xml"
                                       << "ftp://example.org/pad.xml";
    QTest::newRow("scheme only later") << "example.org/go?to=http://x"
                                       << "http://example.org/go?to=http://x";
    QTest::newRow("no scheme starts with a digit") << "1http://x"
                                                   << "http://1http://x";
}

void tst_WebAddress::withAssumedScheme()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QCOMPARE(qvx::withAssumedScheme(text), address);
    // hasScheme holds exactly for the rows that withAssumedScheme leaves unchanged.
    QCOMPARE(qvx::hasScheme(text), address == text);
    // webUrl must parse the same text that withAssumedScheme produces, in tolerant mode by
    // default.
    QCOMPARE(qvx::webUrl(text), QUrl(address, QUrl::TolerantMode));
}

void tst_WebAddress::isWebAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("web");

    QTest::newRow("http") << "http://example.org/x" << true;
    QTest::newRow("https in capitals") << "HTTPS://example.org/x" << true;
    QTest::newRow("assumed http") << "example.org/x" << true;
    QTest::newRow("ftp") << "ftp://example.org/x" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    // This parses with an empty host, which isWebAddress rejects.
    QTest::newRow("no host") << "http:///x" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_WebAddress::isWebAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, web);
    QCOMPARE(qvx::isWebAddress(qvx::webUrl(text)), web);
}

void tst_WebAddress::pathTextRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("ascii") << "plain.txt";
    QTest::newRow("accents") << QStringLiteral("caf\u00E9 r\u00E9sum\u00E9.txt");
    QTest::newRow("beyond the basic plane") << QStringLiteral("\U0001F600 smile.txt");
#ifdef Q_OS_WIN
    QTest::newRow("blanks and apostrophes") << " a 'b' .txt"; // Windows allows no '"' in a name
#else
    QTest::newRow("blanks and quotes") << " a \"b\" 'c' .txt";
#endif
}

// A file made through the std::filesystem path of a text is the file that Qt finds under that text,
// and the path's text is the text again.
void tst_WebAddress::pathTextRoundTrip()
{
    QFETCH(QString, name);
    // QTemporaryDir removes the folder and the file in it when it goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString text = dir.filePath(name);
    const std::filesystem::path path = qvx::pathFromText(text);
    // Converting back must give exactly the same text, since nothing is normalised.
    QCOMPARE(qvx::textFromPath(path), text);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before Qt looks for it.
    std::ofstream(path) << "x";
    QVERIFY(QFile::exists(text));
    // Listed, the name comes joined to its folder by the system's separator (a backslash on Windows).
    const std::filesystem::path listed = *std::filesystem::directory_iterator(qvx::pathFromText(dir.path()));
    QCOMPARE(QDir::fromNativeSeparators(qvx::textFromPath(listed)), text);
}

// Creates a QCoreApplication, not a QApplication, and runs each private slot as a test.
QTEST_GUILESS_MAIN(tst_WebAddress)
#include "tst_WebAddress.moc"
