// The check of a downloaded installer against its publisher's signature, fetched from a real server on
// 127.0.0.1, with key pairs and signatures made by the test.
// Covers updater/net/InstallerSignatureCheck.cpp.
#include "tests/updater/net/TestHttpServer.h"
#include "tests/updater/signing/TestSigner.h"
#include "updater/net/InstallerSignatureCheck.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using wrenlift::InstallerSignatureCheck;
using Outcome = InstallerSignatureCheck::Outcome;
using wrenlift::test::TestSigner;

Q_DECLARE_METATYPE(InstallerSignatureCheck::Result)

namespace {

constexpr int waitMs = 20000;

const QByteArray installer = "MZ the installer's bytes\n";

QByteArray ok(const QByteArray& body, bool withLength = true)
{
    return TestHttpServer::response(200, "OK", {"Content-Type: application/octet-stream"}, body, withLength);
}

QByteArray bytes(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

// The file with its third line, the trusted comment, replaced.
QByteArray withTrustedComment(QByteArray signature, const QByteArray& comment)
{
    QList<QByteArray> lines = signature.split('\n');
    lines[2] = "trusted comment: " + comment;
    return lines.join('\n');
}

} // namespace

class tst_InstallerSignatureCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void signatureUrl_data();
    void signatureUrl();
    void outcomes_data();
    void outcomes();
    void unreachableHost();
    void temporaryFolderRefused();
    void signatureBesideEachAddress_data();
    void signatureBesideEachAddress();
    void abortEndsWithoutFinished();
    void reasonTexts();

private:
    QString m_systemTemp;
    std::unique_ptr<QTemporaryDir> m_dir; // the test's temporary folder, where signatures are kept
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Runs one check to its end and returns what finished() carried.
    static std::optional<InstallerSignatureCheck::Result> check(QNetworkAccessManager& network,
                                                                const QString& url, const QString& file,
                                                                const QString& key, const QString& version);
};

void tst_InstallerSignatureCheck::initTestCase()
{
    qRegisterMetaType<InstallerSignatureCheck::Result>();
    m_systemTemp = QDir::tempPath();
}

void tst_InstallerSignatureCheck::init()
{
    m_dir = std::make_unique<QTemporaryDir>(m_systemTemp + QStringLiteral("/signature-check-XXXXXX"));
    QVERIFY(m_dir->isValid());
    qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
}

std::optional<InstallerSignatureCheck::Result>
tst_InstallerSignatureCheck::check(QNetworkAccessManager& network, const QString& url, const QString& file,
                                   const QString& key, const QString& version)
{
    InstallerSignatureCheck checker(&network);
    QSignalSpy finished(&checker, &InstallerSignatureCheck::finished);
    checker.start({url}, file, key, version, QStringLiteral("setup.exe"));
    if (finished.isEmpty())
        finished.wait(waitMs);
    if (finished.size() != 1 || checker.isBusy())
        return std::nullopt;
    return finished.at(0).at(0).value<InstallerSignatureCheck::Result>();
}

void tst_InstallerSignatureCheck::signatureUrl_data()
{
    QTest::addColumn<QString>("installer");
    QTest::addColumn<QString>("signature");
    QTest::newRow("no scheme") << "host.example/dl/setup.exe"
                               << "host.example/dl/setup.exe.minisig";
    QTest::newRow("https kept") << "https://host.example/setup.exe"
                                << "https://host.example/setup.exe.minisig";
    QTest::newRow("query kept") << "host.example/get?file=setup.exe"
                                << "host.example/get?file=setup.exe.minisig";
    QTest::newRow("fragment dropped") << "host.example/setup.exe#top"
                                      << "host.example/setup.exe.minisig";
}

void tst_InstallerSignatureCheck::signatureUrl()
{
    QFETCH(QString, installer);
    QFETCH(QString, signature);
    QCOMPARE(InstallerSignatureCheck::signatureUrl(installer), signature);
}

void tst_InstallerSignatureCheck::outcomes_data()
{
    const TestSigner publisher;
    const TestSigner stranger;
    const QByteArray good = bytes(publisher.sign(installer.toStdString(), "version:2.1"));

    QTest::addColumn<QByteArray>("answer");    // the whole response to the signature's address
    QTest::addColumn<QByteArray>("elsewhere"); // the response to the address it may redirect to
    QTest::addColumn<QByteArray>("file");      // the downloaded installer; empty: no file at all
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("detail");

    const QString key = QString::fromStdString(publisher.publicKeyLine());
    QTest::newRow("signed") << ok(good) << QByteArray() << installer << key << int(Outcome::Signed) << "";
    QTest::newRow("signed, without a length")
        << ok(good, false) << QByteArray() << installer << key << int(Outcome::Signed) << "";
    QTest::newRow("redirected") << TestHttpServer::response(302, "Found", {"Location: /elsewhere.minisig"},
                                                            {})
                                << ok(good) << installer << key << int(Outcome::Signed) << "";
    QTest::newRow("no signature") << TestHttpServer::response(404, "Not Found", {}, "gone") << QByteArray()
                                  << installer << key << int(Outcome::NoSignature)
                                  << "HTTP error 404 occurred.";
    QTest::newRow("web page") << ok("<html><body>Download here</body></html>") << QByteArray() << installer
                              << key << int(Outcome::Malformed) << "";
    QTest::newRow("huge, announced") << ok(QByteArray(100000, 'a')) << QByteArray() << installer << key
                                     << int(Outcome::Malformed) << "";
    QTest::newRow("huge, not announced") << ok(good + QByteArray(100000, '\n'), false) << QByteArray()
                                         << installer << key << int(Outcome::Malformed) << "";
    QTest::newRow("another key") << ok(bytes(stranger.sign(installer.toStdString(), "version:2.1")))
                                 << QByteArray() << installer << key << int(Outcome::WrongKey) << "";
    QTest::newRow("installer changed")
        << ok(good) << QByteArray() << installer + "!" << key << int(Outcome::BadSignature) << "";
    QTest::newRow("trusted comment changed") << ok(withTrustedComment(good, "version:2.2")) << QByteArray()
                                             << installer << key << int(Outcome::BadTrustedComment) << "";
    QTest::newRow("older version") << ok(bytes(publisher.sign(installer.toStdString(), "version:1.9")))
                                   << QByteArray() << installer << key << int(Outcome::VersionMismatch) << "";
    QTest::newRow("minisign's default comment")
        << ok(bytes(publisher.sign(installer.toStdString(), "timestamp:1700000000\tfile:setup.exe\thashed")))
        << QByteArray() << installer << key << int(Outcome::NoVersion) << "";
    QTest::newRow("another file's name")
        << ok(bytes(publisher.sign(installer.toStdString(), "version:2.1\tfile:old-setup.exe")))
        << QByteArray() << installer << key << int(Outcome::FileNameMismatch) << "setup.exe";
    QTest::newRow("legacy kind") << ok(bytes(publisher.signLegacy(installer.toStdString(), "version:2.1")))
                                 << QByteArray() << installer << key << int(Outcome::Legacy) << "";
    // The system's reason comes with it.
    QTest::newRow("installer gone") << ok(good) << QByteArray() << QByteArray() << key
                                    << int(Outcome::Unreadable) << "No such file or directory";
    QTest::newRow("not a key") << ok(good) << QByteArray() << installer << key.left(30)
                               << int(Outcome::BadKey) << "";
}

void tst_InstallerSignatureCheck::outcomes()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, elsewhere);
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(int, outcome);
    QFETCH(QString, detail);

    TestHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/dl/setup.exe.minisig", answer);
    if (!elsewhere.isEmpty())
        server.setResponse("/elsewhere.minisig", elsewhere);
    const QString download = path("setup.exe.wl!");
    if (!file.isEmpty()) {
        QFile out(download);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }

    QNetworkAccessManager network;
    const auto result = check(network, server.url("/dl/setup.exe"), download, key, "2.1");
    QVERIFY(result);
    QCOMPARE(int(result->outcome), outcome);
    QCOMPARE(result->detail, detail);
    QCOMPARE(result->signatureUrl, server.url("/dl/setup.exe.minisig"));
    if (outcome == int(Outcome::VersionMismatch))
        QCOMPARE(result->signedVersion, "1.9");
    if (outcome == int(Outcome::FileNameMismatch))
        QCOMPARE(result->signedName, "old-setup.exe");
    // Nothing is left in the temporary folder but the download itself.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             file.isEmpty() ? QStringList() : QStringList{"setup.exe.wl!"});
}

void tst_InstallerSignatureCheck::unreachableHost()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    QFile out(path("setup.exe"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(installer);
    out.close();
    QNetworkAccessManager network;
    const auto result = check(network, QStringLiteral("127.0.0.1:%1/setup.exe").arg(port), out.fileName(),
                              QString::fromStdString(TestSigner().publicKeyLine()), "2.1");
    QVERIFY(result);
    QCOMPARE(result->outcome, Outcome::NoSignature);
    QCOMPARE(result->detail, QStringLiteral("The server 127.0.0.1:%1 refused the connection.").arg(port));
}

// Where the signature could not be kept, and why, in the system's words.
void tst_InstallerSignatureCheck::temporaryFolderRefused()
{
    QFile out(path("setup.exe"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(installer);
    out.close();
    // A temporary "folder" that is a file.
    const QString missing = path("not a folder");
    QFile blocker(missing);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TMPDIR", QFile::encodeName(missing));
    QNetworkAccessManager network;
    const auto result = check(network, QStringLiteral("127.0.0.1:9/setup.exe"), out.fileName(),
                              QString::fromStdString(TestSigner().publicKeyLine()), "2.1");
    qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
    QVERIFY(result);
    QCOMPARE(result->outcome, Outcome::NoSignature);
    const QString start = QStringLiteral("It could not be stored in the temporary folder %1: ")
                              .arg(QDir::toNativeSeparators(missing));
    QVERIFY2(result->detail.startsWith(start) && result->detail.size() > start.size() + 3,
             qPrintable(result->detail));
}

void tst_InstallerSignatureCheck::signatureBesideEachAddress_data()
{
    QTest::addColumn<QByteArray>("atMirror"); // the answer for the mirror's signature; the primary's is good
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("primaryAsked");
    QTest::newRow("at the mirror") << QByteArray() << int(Outcome::Signed) << false;
    QTest::newRow("only at the primary address")
        << TestHttpServer::response(404, "Not Found", {}, {}) << int(Outcome::Signed) << true;
    // What the mirror sends decides: a bad signature is no reason to look elsewhere.
    QTest::newRow("garbage at the mirror") << ok("garbage") << int(Outcome::Malformed) << false;
}

void tst_InstallerSignatureCheck::signatureBesideEachAddress()
{
    QFETCH(QByteArray, atMirror);
    QFETCH(int, outcome);
    QFETCH(bool, primaryAsked);

    const TestSigner publisher;
    const QByteArray good = bytes(publisher.sign(installer.toStdString(), "version:2.1"));
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/mirror/setup.exe.minisig", atMirror.isEmpty() ? ok(good) : atMirror);
    server.setResponse("/dl/setup.exe.minisig", ok(good));
    QFile out(path("setup.exe"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(installer);
    out.close();

    QNetworkAccessManager network;
    InstallerSignatureCheck checker(&network);
    QSignalSpy finished(&checker, &InstallerSignatureCheck::finished);
    checker.start({server.url("/mirror/setup.exe"), server.url("/dl/setup.exe")}, out.fileName(),
                  QString::fromStdString(publisher.publicKeyLine()), "2.1", "setup.exe");
    QVERIFY(finished.wait(waitMs));
    QCOMPARE(int(finished.at(0).at(0).value<InstallerSignatureCheck::Result>().outcome), outcome);
    QCOMPARE(server.requestedPaths().contains("/dl/setup.exe.minisig"), primaryAsked);
}

void tst_InstallerSignatureCheck::abortEndsWithoutFinished()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setHeldResponse("/setup.exe.minisig", "HTTP/1.1 200 OK\r\nContent-Length: 300\r\n\r\nuntrusted");
    QNetworkAccessManager network;

    InstallerSignatureCheck checker(&network);
    QSignalSpy finished(&checker, &InstallerSignatureCheck::finished);
    checker.start({server.url("/setup.exe")}, path("setup.exe"),
                  QString::fromStdString(TestSigner().publicKeyLine()), "2.1", "setup.exe");
    QTRY_COMPARE(server.requestedPaths().size(), 1);
    QVERIFY(checker.isBusy());
    checker.abort();
    QVERIFY(!checker.isBusy());
    server.releaseHeld();
    // A second check on the same object runs to its end on its own terms.
    checker.start({QStringLiteral("127.0.0.1:1/setup.exe")}, path("setup.exe"), "not a key", "2.1",
                  "setup.exe");
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<InstallerSignatureCheck::Result>().outcome, Outcome::BadKey);
}

void tst_InstallerSignatureCheck::reasonTexts()
{
    // Addresses are shown without a password, and network text cannot turn the sentence around.
    InstallerSignatureCheck::Result result{Outcome::NoSignature, "http://user:secret@host/setup.exe.minisig",
                                           "HTTP error 404 occurred.", "", ""};
    QCOMPARE(InstallerSignatureCheck::reasonText(result, "2.1"),
             "No signature could be fetched from http://host/setup.exe.minisig. HTTP error 404 occurred.");
    result = {Outcome::VersionMismatch, "", "", "1.9\u202E", ""};
    QCOMPARE(InstallerSignatureCheck::reasonText(result, "2.1"),
             "It is signed as version 1.9<U+202E>, but the update information offers version 2.1.");
    result = {Outcome::FileNameMismatch, "", "setup.exe", "", "old-setup.exe"};
    QCOMPARE(InstallerSignatureCheck::reasonText(result, "2.1"),
             "It is signed as the file old-setup.exe, but the update information names it setup.exe.");
    result = {Outcome::Legacy, "http://host/setup.exe.minisig", "", "", ""};
    QCOMPARE(
        InstallerSignatureCheck::reasonText(result, "2.1"),
        "What http://host/setup.exe.minisig sent is a minisign signature of the legacy kind (minisign -l), "
        "which is not accepted: the publisher must sign the installer again with the current kind.");
    for (Outcome outcome : {Outcome::BadKey, Outcome::Malformed, Outcome::WrongKey, Outcome::BadSignature,
                            Outcome::BadTrustedComment, Outcome::NoVersion, Outcome::Unreadable}) {
        result = {outcome, "x", "", "", ""};
        QVERIFY(InstallerSignatureCheck::reasonText(result, "2.1").endsWith(u'.'));
    }
    QCOMPARE(InstallerSignatureCheck::reasonText({Outcome::Signed, "", "", "", ""}, "2.1"), "");
    QCOMPARE(
        InstallerSignatureCheck::reasonText({Outcome::Unreadable, "", "Input/output error", "", ""}, "2.1"),
        "The downloaded file could not be read: Input/output error.");
}

QTEST_MAIN(tst_InstallerSignatureCheck)
#include "tst_InstallerSignatureCheck.moc"
