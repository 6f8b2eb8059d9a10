// What the updater says about transfers: addresses as shown, relative addresses taken against the PAD
// file's, and network text that can neither hide nor reorder what stands around it.
// Covers updater/net/TransferText.cpp.
#include "updater/net/TransferText.h"

#include <QTest>

using namespace wrenlift; // the words shown for transfers and the results they describe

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
    void errorPageMessages();
    void downloadProgress_data();
    void downloadProgress();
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
    QTest::newRow("deadline")
        << int(S::DeadlineExceeded) << "60"
        << "The server example.org:8080 sent too slowly: the transfer was not complete within 60 seconds.";
    QTest::newRow("stalled")
        << int(S::Stalled) << "1024 60"
        << "The server example.org:8080 sent too slowly: less than 1 KB/s over 60 seconds, "
           "so the transfer was stopped.";
    QTest::newRow("refused") << int(S::Refused) << "Connection refused"
                             << "The server example.org:8080 refused the connection.";
    QTest::newRow("no such host") << int(S::HostNotFound) << "Host example.org not found"
                                  << "The server example.org:8080 could not be found.";
    QTest::newRow("unreachable") << int(S::Unreachable) << "Network unreachable"
                                 << "The server example.org:8080 is unreachable.";
    QTest::newRow("certificate, and why")
        << int(S::Certificate) << "The certificate is self-signed, and untrusted\nThe certificate has expired"
        << "The certificate of the server example.org:8080 could not be verified: The certificate is "
           "self-signed, and untrusted; The certificate has expired. The connection is not secure.";
    QTest::newRow("unsupported scheme")
        << int(S::UnsupportedAddress) << "javascript"
        << "The address http://example.org:8080/x.exe cannot be fetched: its scheme \"javascript:\" is not "
           "supported, only http and https addresses are.";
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

// The error page's message for each way a run's transfers end: one function per transfer, whatever
// the failure.
void tst_TransferText::errorPageMessages()
{
    TransferResult pad;
    pad.url = "example.org/pad.xml";
    QCOMPARE(checkErrorText(pad), QString());
    pad.status = TransferResult::Status::Aborted;
    QCOMPARE(checkErrorText(pad), "Update was aborted by user.");
    pad.status = TransferResult::Status::HttpStatus;
    pad.httpCode = 404;
    QCOMPARE(checkErrorText(pad), "HTTP error 404 occurred.\n\nThe update information could not be fetched "
                                  "from http://example.org/pad.xml.");

    DownloadResult download;
    download.folder = "/store/";
    QCOMPARE(downloadErrorText(download), QString());
    download.status = DownloadResult::Status::Aborted;
    QCOMPARE(downloadErrorText(download, "not asked"), "Update was aborted by user.");
    download.status = DownloadResult::Status::Rejected;
    download.details = "the verifier said no";
    // The signature check's own words win over the download's.
    QCOMPARE(downloadErrorText(download, "Not signed by the publisher."), "Not signed by the publisher.");
    QCOMPARE(downloadErrorText(download), downloadFailureText(download));
    download.status = DownloadResult::Status::Busy;
    QCOMPARE(downloadErrorText(download, "ignored"), downloadFailureText(download));

    // When every address fails, the primary one's failure comes first, then each address's.
    download.status = DownloadResult::Status::Transfer;
    TransferResult dropped;
    dropped.status = TransferResult::Status::ConnectionLost;
    dropped.url = "http://example.org/x.exe";
    TransferResult missing;
    missing.status = TransferResult::Status::HttpStatus;
    missing.httpCode = 404;
    missing.url = "http://mirror.example.net/x.exe";
    download.attempts = {dropped, missing};
    QCOMPARE(
        downloadErrorText(download),
        "Connection to host was lost.\n\nThe installer could not be downloaded from any of its addresses:\n"
        "http://example.org/x.exe: Connection to host was lost.\n"
        "http://mirror.example.net/x.exe: HTTP error 404 occurred.");
}

void tst_TransferText::downloadProgress_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("secondsLeft"); // -1: unknown
    QTest::addColumn<QString>("text");
    QTest::newRow("without a length")
        << qint64(1536) << qint64(0) << qint64(5) << "1.5KB received at 12.50KB/s";
    QTest::newRow("time left unknown") << qint64(1536) << qint64(1048576) << qint64(-1)
                                       << "1.5KB of 1,024.0KB at 12.50KB/s (time left unknown)";
    QTest::newRow("time left") << qint64(1536) << qint64(1048576) << qint64(3725)
                               << "1.5KB of 1,024.0KB at 12.50KB/s (01:02:05 remaining)";
    QTest::newRow("beyond 32 bits of seconds")
        << qint64(1) << qint64(2) << (qint64(1) << 40) << "1B of 2B at 12.50KB/s (596523:14:07 remaining)";
}

void tst_TransferText::downloadProgress()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(qint64, secondsLeft);
    QFETCH(QString, text);
    HttpProgress progress;
    progress.bytesRead = received;
    progress.dataSize = total;
    progress.transferRate = 12.5;
    const std::optional<qint64> left = secondsLeft < 0 ? std::nullopt : std::optional<qint64>(secondsLeft);
    QCOMPARE(downloadProgressText(progress, left, QLocale(QLocale::English, QLocale::UnitedStates)), text);
}

QTEST_GUILESS_MAIN(tst_TransferText)
#include "tst_TransferText.moc"
