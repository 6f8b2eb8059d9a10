// What the updater says about transfers: addresses as shown, relative addresses taken against the PAD
// file's, and network text that can neither hide nor reorder what stands around it.
#include "TransferText.h"

#include <QTest>

class tst_TransferText : public QObject
{
    Q_OBJECT
private slots:
    void neutralises_data();
    void neutralises();
    void showsAddressesWithoutPasswords_data();
    void showsAddressesWithoutPasswords();
    void resolvesRelativeAddresses_data();
    void resolvesRelativeAddresses();
    void namesTheFailure_data();
    void namesTheFailure();
};

void tst_TransferText::neutralises_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Demo App 2.0"
                           << "Demo App 2.0";
    QTest::newRow("letters of any script") << QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xC3\xA9")
                                           << QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xC3\xA9");
    QTest::newRow("right-to-left override")
        << QString::fromUtf8("gadget20\xE2\x80\xAEtxt.exe") << "gadget20<U+202E>txt.exe";
    QTest::newRow("isolates and marks") << QString::fromUtf8("a\xE2\x81\xA6"
                                                             "b\xE2\x81\xA9\xE2\x80\x8F")
                                        << "a<U+2066>b<U+2069><U+200F>";
    QTest::newRow("line breaks and C1")
        << QString::fromUtf8("a\nb\r\xC2\x85") << "a<U+000A>b<U+000D><U+0085>";
    QTest::newRow("beyond the BMP") << QString::fromUtf8("\xF0\x9F\x98\x80")
                                    << QString::fromUtf8("\xF0\x9F\x98\x80");
}

void tst_TransferText::neutralises()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(neutralisedText(text), shown);
}

void tst_TransferText::showsAddressesWithoutPasswords_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::newRow("as written") << "HTTP://Example.org/x.exe"
                                << "HTTP://Example.org/x.exe";
    QTest::newRow("user and password") << "https://me:secret@example.org/x.exe"
                                       << "https://example.org/x.exe";
    QTest::newRow("without a scheme") << "me:secret@example.org:81/x.exe"
                                      << "example.org:81/x.exe";
    QTest::newRow("at sign in the path stays") << "http://example.org/a@b.exe"
                                               << "http://example.org/a@b.exe";
    QTest::newRow("at sign in the query stays") << "http://example.org/x?u=a@b"
                                                << "http://example.org/x?u=a@b";
}

void tst_TransferText::showsAddressesWithoutPasswords()
{
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QCOMPARE(displayAddress(url), shown);
}

void tst_TransferText::resolvesRelativeAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("pad");
    QTest::addColumn<QString>("resolved");
    const QString pad = "example.org/apps/pad.xml";
    QTest::newRow("absolute") << "https://cdn.example.net/x.exe" << pad << "https://cdn.example.net/x.exe";
    QTest::newRow("host without scheme stays") << "www.example.net/x.exe" << pad << "www.example.net/x.exe";
    QTest::newRow("localhost stays") << "localhost/x.exe" << pad << "localhost/x.exe";
    QTest::newRow("root-relative") << "/files/x.exe" << pad << "http://example.org/files/x.exe";
    QTest::newRow("same folder") << "./x.exe" << pad << "http://example.org/apps/x.exe";
    QTest::newRow("folder up") << "../x.exe"
                               << "https://example.org/apps/pad.xml"
                               << "https://example.org/x.exe";
    QTest::newRow("sub folder") << "downloads/x.exe" << pad << "http://example.org/apps/downloads/x.exe";
}

void tst_TransferText::resolvesRelativeAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, pad);
    QFETCH(QString, resolved);
    QCOMPARE(resolveDownloadAddress(address, pad), resolved);
}

void tst_TransferText::namesTheFailure_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("text");
    using S = TransferResult::Status;
    QTest::newRow("timeout")
        << int(S::TimedOut) << "30"
        << "The server example.org:8080 stopped responding (nothing arrived for 30 seconds).";
    QTest::newRow("no answer") << int(S::NoAnswer) << ""
                               << "The server example.org:8080 closed the connection without answering.";
    QTest::newRow("write failure") << int(S::OutputFile) << "No space left on device"
                                   << "The file could not be written in the folder /store/: No space left on "
                                      "device.";
    QTest::newRow("no space")
        << int(S::NoSpace) << "10485760 1048576"
        << "There is not enough free space in the folder /store/: the file needs 10.0 MB, "
           "and 1.0 MB are free.";
}

void tst_TransferText::namesTheFailure()
{
    QFETCH(int, status);
    QFETCH(QString, details);
    QFETCH(QString, text);
    TransferResult result;
    result.status = TransferResult::Status(status);
    result.url = "http://user:pw@example.org:8080/x.exe";
    result.details = details;
    QCOMPARE(transferFailureText(result, "/store/"), text);
}

QTEST_GUILESS_MAIN(tst_TransferText)
#include "tst_TransferText.moc"
