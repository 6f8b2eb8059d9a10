// HttpClient against real servers on 127.0.0.1: the body on disk, the progress figures, every
// failure event in its order, redirects, abort from inside a handler, and TLS.
// Covers updater/net/HttpClient.cpp, with the addresses it takes (updater/net/FetchableAddress.cpp).
#include "tests/updater/net/TestHttpServer.h"
#include "updater/net/HttpClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

#ifdef Q_OS_LINUX
#include "tests/support/ScopedMount.h"
#endif

#include <cerrno>
#include <cstring>

using wrenlift::computeHttpProgress;
using wrenlift::HttpClient;
using wrenlift::HttpProgress;
using wrenlift::TransferResult;

namespace {

// The upper bound of each QTRY wait. These waits return as soon as their condition holds, so the
// bound costs time only when a test fails.
constexpr int waitMs = 20000;

// The bytes repeat only over long spans: i * 7 cycles every 256, and i / 251 shifts each cycle.
// For example, i = 251 gives (1757 + 1) & 0xff = 222. A block written at a wrong offset therefore
// compares unequal.
QByteArray patternBody(int size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        body[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    }
    return body;
}

QByteArray fileContents(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file gives an empty array, so a comparison with a body fails
    // instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every signal of a client, in the order it came.
struct EventLog
{
    // Each signal's name in order, with httpError carrying its code, so tests can compare the
    // whole sequence.
    QStringList events;
    QList<HttpProgress> progress;
    QString contentType;
    // -1 until done arrives.
    qint64 fileSize = -1;
    QString certificateDetails;
    QList<TransferResult> results;

    // The connections have no context object, so they last as long as the client. runToEnd calls
    // watch itself; calling it again on the same client would log every event twice.
    void watch(HttpClient& client)
    {
        QObject::connect(&client, &HttpClient::progress, [this](const HttpProgress& p) {
            events << QStringLiteral("progress");
            progress << p;
        });
        QObject::connect(&client, &HttpClient::done, [this](const QString& type, qint64 size) {
            events << QStringLiteral("done");
            contentType = type;
            fileSize = size;
        });
        QObject::connect(&client, &HttpClient::anyError, [this] { events << QStringLiteral("anyError"); });
        QObject::connect(&client, &HttpClient::hostUnreachable,
                         [this] { events << QStringLiteral("hostUnreachable"); });
        QObject::connect(&client, &HttpClient::certificateError, [this](const QString& details) {
            events << QStringLiteral("certificateError");
            certificateDetails = details;
        });
        QObject::connect(&client, &HttpClient::httpError,
                         [this](int code) { events << QStringLiteral("httpError %1").arg(code); });
        QObject::connect(&client, &HttpClient::connLost, [this] { events << QStringLiteral("connLost"); });
        QObject::connect(&client, &HttpClient::tooLarge, [this] { events << QStringLiteral("tooLarge"); });
        QObject::connect(&client, &HttpClient::aborted, [this] { events << QStringLiteral("aborted"); });
        QObject::connect(&client, &HttpClient::finished, [this](const TransferResult& r) { results << r; });
    }

    // Progress entries are dropped, because their count depends on how the bytes happen to arrive.
    QStringList outcome() const
    {
        QStringList rest = events;
        rest.removeAll(QStringLiteral("progress"));
        return rest;
    }
};

// Trusts one extra CA for every request it makes, as a program shipping its own CA would.
class TrustingManager : public QNetworkAccessManager
{
public:
    explicit TrustingManager(QList<QSslCertificate> authorities) : m_authorities(std::move(authorities)) {}

protected:
    // Copies the request and adds the extra CAs to its TLS configuration, so each request made
    // through this manager trusts them besides the system store.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original, QIODevice* data) override
    {
        QNetworkRequest request(original);
        QSslConfiguration tls = request.sslConfiguration();
        tls.addCaCertificates(m_authorities);
        request.setSslConfiguration(tls);
        return QNetworkAccessManager::createRequest(op, request, data);
    }

private:
    QList<QSslCertificate> m_authorities;
};

} // namespace

// QtTest runs the slots in declaration order, calling init() before each test function. Each
// foo_data slot supplies the rows for foo.
class TestHttpClient : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void downloadsWithAnnouncedLength();
    void downloadsWithoutLength_data();
    void downloadsWithoutLength();
    void failsOnHttpStatus_data();
    void failsOnHttpStatus();
    void reportsLostConnection_data();
    void reportsLostConnection();
    void neverWritesPastAnnouncedLength();
    void refusesBodyLongerThanMaximum_data();
    void refusesBodyLongerThanMaximum();
    void announcedLengthMayPassTheMaximum();
    void followsRedirect();
    void failsOnRedirectLoop();
    void reportsUnreachableHost();
    void reportsUncreatableFileAlone();
    void createNewNeverWritesThroughPlantedLink();
    void abortFromProgressHandlerLeavesFile();
    void nextTransferFromProgressHandler();
    void destructionDropsTransferSilently_data();
    void destructionDropsTransferSilently();
    void tlsWithTrustedCertificate();
    void tlsWithUntrustedCertificateFails();
    void refusesRedirectFromHttpsToHttp();
    void reportsEachEndInOneResult_data();
    void reportsEachEndInOneResult();
    void stallEndsInTimeout_data();
    void stallEndsInTimeout();
    void redirectFailuresNameTheirCause_data();
    void redirectFailuresNameTheirCause();
    void fullDiskSaysWhy_data();
    void fullDiskSaysWhy();
    void memoryStaysFlatOnAFastServer_data();
    void memoryStaysFlatOnAFastServer();
    void slowServersEnd_data();
    void slowServersEnd();
    void resumesOnlyExactlyTheRest_data();
    void resumesOnlyExactlyTheRest();

private:
    // Fetches url into m_output and returns once the transfer is over, every event in log.
    void runToEnd(HttpClient& client, EventLog& log, const QString& url);
    bool makeCertificates();
    std::unique_ptr<TestHttpServer> startTlsServer();

    // Replaced in each init(), which deletes the previous folder and everything the last test left
    // in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<TestHttpServer> m_server;
    QString m_output;
    // Not reset by init(), so certificates made once serve every later TLS test of the run.
    QTemporaryDir m_certDir;
    // Empty until makeCertificates succeeds, and then also the sign that the certificates exist.
    QList<QSslCertificate> m_ca;
};

void TestHttpClient::init()
{
    // Each test gets a fresh folder, manager and listening server, so no response or held
    // connection carries over.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_output = m_dir->filePath(QStringLiteral("ABCDEFGH.XML"));
    m_manager = std::make_unique<QNetworkAccessManager>();
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
}

// read() returns at once, and QTRY spins the event loop until the client is idle or waitMs passes.
// It is used on a client nobody has watched yet.
void TestHttpClient::runToEnd(HttpClient& client, EventLog& log, const QString& url)
{
    log.watch(client);
    client.setUrl(url);
    client.setOutputFileName(m_output);
    client.read();
    QTRY_VERIFY_WITH_TIMEOUT(!client.isBusy(), waitMs);
}

void TestHttpClient::downloadsWithAnnouncedLength()
{
    // 4 * 4096 + 3616 = 20000 bytes. With blocks of at most 4096 bytes, that is at least five
    // progress events: four full and one of 3616.
    const QByteArray body = patternBody(4 * 4096 + 3616);
    m_server->setResponse("/pad.xml",
                          TestHttpServer::response(200, "OK", {"Content-Type: application/x-test"}, body));
    {
        // The window creates the file beforehand; it must be truncated, not appended to.
        QFile stale(m_output);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(64 * 1024, 'x'));
    }

    HttpClient client(m_manager.get());
    EventLog log;
    log.watch(client);
    client.setUrl(QStringLiteral("127.0.0.1:%1/pad.xml").arg(m_server->port())); // no scheme: http
    client.setOutputFileName(m_output);
    client.setAgent(QStringLiteral("Wrenlift"));
    client.read();
    // Busy right after read(), before the event loop has run once.
    QVERIFY(client.isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!client.isBusy(), waitMs);

    QCOMPARE(log.outcome(), QStringList{QStringLiteral("done")});
    // done comes after the last progress, not before.
    QCOMPARE(log.events.last(), QStringLiteral("done"));
    QCOMPARE(log.contentType, QStringLiteral("application/x-test"));
    QCOMPARE(log.fileSize, body.size());
    QCOMPARE(fileContents(m_output), body);
    QCOMPARE(m_server->lastHeader("User-Agent"), QByteArray("Wrenlift"));

    // bytesRead must grow strictly and by at most one block each time. The other figures must
    // equal what computeHttpProgress gives for the same type, sizes and elapsedTime multiplied by
    // 1000.
    qint64 previous = 0;
    for (const HttpProgress& p : std::as_const(log.progress)) {
        QVERIFY2(p.bytesRead > previous && p.bytesRead - previous <= HttpClient::blockSize,
                 qPrintable(QStringLiteral("block of %1 bytes").arg(p.bytesRead - previous)));
        previous = p.bytesRead;
        QCOMPARE(p.dataSize, body.size());
        QCOMPARE(p.contentType, QStringLiteral("application/x-test"));
        const HttpProgress expected =
            computeHttpProgress(p.contentType, p.dataSize, p.bytesRead, qint64(p.elapsedTime) * 1000);
        QCOMPARE(p.percentsDone, expected.percentsDone);
        QCOMPARE(p.estimatedTimeLeft, expected.estimatedTimeLeft);
        QCOMPARE(p.transferRate, expected.transferRate);
    }
    QVERIFY(log.progress.size() >= 5);
    QCOMPARE(log.progress.last().bytesRead, body.size());
    // The last progress must show the whole body and 100 percent.
    QCOMPARE(int(log.progress.last().percentsDone), 100);
}

void TestHttpClient::downloadsWithoutLength_data()
{
    // The two ways a body ends without Content-Length: the server's close, or a chunked stream of
    // four chunks of 3000, 3000, 3000 and 1000 bytes.
    QTest::addColumn<QByteArray>("wire");
    const QByteArray body = patternBody(10000);
    QTest::newRow("ended by close") << TestHttpServer::response(200, "OK", {"Content-Type: text/xml"}, body,
                                                                false);
    QTest::newRow("chunked") << TestHttpServer::response(
        200, "OK", {"Content-Type: text/xml", "Transfer-Encoding: chunked"},
        TestHttpServer::chunked(body, 3000), false);
}

void TestHttpClient::downloadsWithoutLength()
{
    QFETCH(QByteArray, wire);
    m_server->setResponse("/pad.xml", wire);

    HttpClient client(m_manager.get());
    EventLog log;
    runToEnd(client, log, m_server->url("/pad.xml"));

    QCOMPARE(log.outcome(), QStringList{QStringLiteral("done")});
    QCOMPARE(log.fileSize, 10000);
    QCOMPARE(fileContents(m_output), patternBody(10000));
    QVERIFY(!log.progress.isEmpty());
    // A dataSize of 0 marks an unknown length, for which no percentage or time left is given.
    for (const HttpProgress& p : std::as_const(log.progress)) {
        QCOMPARE(p.dataSize, 0);
        QCOMPARE(int(p.percentsDone), 0);
        QVERIFY(p.estimatedTimeLeft <= 0);
    }
    QCOMPARE(log.progress.last().bytesRead, 10000);
}

void TestHttpClient::failsOnHttpStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("not found") << 404 << QByteArray("Not Found");
    QTest::newRow("server error") << 500 << QByteArray("Internal Server Error");
}

void TestHttpClient::failsOnHttpStatus()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reason);
    m_server->setResponse("/pad.xml", TestHttpServer::response(status, reason, {"Content-Type: text/html"},
                                                               "<html>no such file</html>"));

    HttpClient client(m_manager.get());
    EventLog log;
    runToEnd(client, log, m_server->url("/pad.xml"));

    // The whole event list is compared, so an error status may not raise even one progress for its
    // HTML body. No file may be left behind either.
    QCOMPARE(log.events,
             (QStringList{QStringLiteral("anyError"), QStringLiteral("httpError %1").arg(status)}));
    QVERIFY(!QFile::exists(m_output));
}

void TestHttpClient::reportsLostConnection_data()
{
    QTest::addColumn<QByteArray>("wire");
    // The first row announces 10000 bytes, sends 3000 and closes.
    QTest::newRow("fewer bytes than announced")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\nConnection: close\r\n\r\n") +
               patternBody(3000);
    // Without a length only the transport can tell: a chunked stream that stops mid-chunk.
    QTest::newRow("chunked stream cut short")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n") +
               TestHttpServer::chunked(patternBody(6000), 4000).left(5000);
}

void TestHttpClient::reportsLostConnection()
{
    QFETCH(QByteArray, wire);
    m_server->setResponse("/setup.exe", wire);

    HttpClient client(m_manager.get());
    EventLog log;
    runToEnd(client, log, m_server->url("/setup.exe"));

    // A lost connection ends as anyError then connLost, and the partial file is removed.
    QCOMPARE(log.outcome(), (QStringList{QStringLiteral("anyError"), QStringLiteral("connLost")}));
    QVERIFY(!QFile::exists(m_output));
}

void TestHttpClient::neverWritesPastAnnouncedLength()
{
    const QByteArray body = patternBody(8000);
    // The server declares 5000 bytes but sends 8000. The client must keep exactly the first 5000
    // and count no more.
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n";
    m_server->setResponse("/setup.exe", head + body);

    HttpClient client(m_manager.get());
    EventLog log;
    runToEnd(client, log, m_server->url("/setup.exe"));

    QCOMPARE(log.outcome(), QStringList{QStringLiteral("done")});
    QCOMPARE(log.fileSize, 5000);
    QCOMPARE(fileContents(m_output), body.left(5000));
    for (const HttpProgress& p : std::as_const(log.progress)) {
        QVERIFY(p.bytesRead <= 5000);
    }
}

void TestHttpClient::refusesBodyLongerThanMaximum_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("endless");
    // An endless body is what a broken or hostile server sends: the transfer must stop on its own.
    QTest::newRow("endless, no length") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") << true;
    // Here the announced 1000000000 bytes are over the maximum before any body arrives.
    QTest::newRow("too long a length announced")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n") << true;
    QTest::newRow("a little too long, no length")
        << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") << false;
}

void TestHttpClient::refusesBodyLongerThanMaximum()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, endless);
    constexpr qint64 maximum = 10000;
    // One byte over the 10000 maximum, the smallest body that must be refused.
    const QByteArray body = patternBody(maximum + 1);
    if (endless) {
        m_server->setHeldResponse("/pad.xml", head + body); // and nothing more until released
    } else {
        m_server->setResponse("/pad.xml", head + body);
    }

    HttpClient client(m_manager.get());
    client.setMaximumSize(maximum);
    EventLog log;
    runToEnd(client, log, m_server->url("/pad.xml"));
    // Closes the held connection only after the client has given up.
    m_server->releaseHeld();

    QCOMPARE(log.outcome(), (QStringList{QStringLiteral("anyError"), QStringLiteral("tooLarge")}));
    QVERIFY(!QFile::exists(m_output));
    for (const HttpProgress& p : std::as_const(log.progress)) {
        QVERIFY(p.bytesRead <= maximum);
    }
}

void TestHttpClient::announcedLengthMayPassTheMaximum()
{
    // An installer's announced length is held to the free space, not to a guess of its size.
    const QByteArray body = patternBody(20000);
    m_server->setResponse("/setup.exe", TestHttpServer::response(200, "OK", {}, body));
    HttpClient client(m_manager.get());
    client.setMaximumSize(10000);
    // A 20000-byte Content-Length, twice the maximum, must still complete once the announced
    // length is not held to the maximum.
    client.setLimitAnnouncedLength(false);
    client.setCheckFreeSpace(true);
    EventLog log;
    runToEnd(client, log, m_server->url("/setup.exe"));
    QCOMPARE(log.outcome(), QStringList{QStringLiteral("done")});
    QCOMPARE(fileContents(m_output), body);
}

void TestHttpClient::followsRedirect()
{
    const QByteArray body = patternBody(6000);
    m_server->setResponse("/old.xml",
                          TestHttpServer::response(302, "Found", {"Location: /new.xml"}, "moved"));
    m_server->setResponse("/new.xml", TestHttpServer::response(200, "OK", {"Content-Type: text/xml"}, body));

    HttpClient client(m_manager.get());
    EventLog log;
    runToEnd(client, log, m_server->url("/old.xml"));

    QCOMPARE(log.outcome(), QStringList{QStringLiteral("done")});
    QCOMPARE(fileContents(m_output), body);
    // Exactly two requests: the redirect and its target.
    QCOMPARE(m_server->requestedPaths(), (QList<QByteArray>{"/old.xml", "/new.xml"}));
}

void TestHttpClient::failsOnRedirectLoop()
{
    // A path that redirects to itself never reaches a body.
    m_server->setResponse("/loop", TestHttpServer::response(302, "Found", {"Location: /loop"}, {}));

    HttpClient client(m_manager.get());
    EventLog log;
    runToEnd(client, log, m_server->url("/loop"));

    QCOMPARE(log.events, (QStringList{QStringLiteral("anyError"), QStringLiteral("httpError 302")}));
    QVERIFY(!QFile::exists(m_output));
    // The first request plus at most one per followed redirect.
    QVERIFY(m_server->requestedPaths().size() <= HttpClient::maxRedirects + 1);
}

void TestHttpClient::reportsUnreachableHost()
{
    // A port that just had a listener is free once the probe goes out of scope, so connecting to
    // it is refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    HttpClient client(m_manager.get());
    EventLog log;
    runToEnd(client, log, QStringLiteral("http://127.0.0.1:%1/pad.xml").arg(closedPort));

    QCOMPARE(log.events, (QStringList{QStringLiteral("anyError"), QStringLiteral("hostUnreachable")}));
    QVERIFY(!QFile::exists(m_output));
}

void TestHttpClient::createNewNeverWritesThroughPlantedLink()
{
    m_server->setResponse("/setup.exe", TestHttpServer::response(200, "OK", {}, "payload"));
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    // m_output is made a link to a file in another folder before the transfer starts.
    QVERIFY(QFile::link(target, m_output));

    HttpClient client(m_manager.get());
    client.setCreateNew(true);
    EventLog log;
    runToEnd(client, log, m_server->url("/setup.exe"));

    // With createNew the link must not be followed. The only event is anyError, the target keeps
    // its text, and the link stays a link.
    QCOMPARE(log.events, QStringList{QStringLiteral("anyError")});
    QCOMPARE(fileContents(target), QByteArray("keep me"));
    QVERIFY(QFileInfo(m_output).isSymLink());
}

void TestHttpClient::reportsUncreatableFileAlone()
{
    m_server->setResponse("/pad.xml", TestHttpServer::response(200, "OK", {}, "data"));

    HttpClient client(m_manager.get());
    EventLog log;
    log.watch(client);
    client.setUrl(m_server->url("/pad.xml"));
    // The missing subfolder makes the output file impossible to create.
    client.setOutputFileName(m_dir->filePath(QStringLiteral("missing/ABCDEFGH.XML")));
    client.read();
    QVERIFY(log.events.isEmpty()); // never inside read()
    QTRY_VERIFY_WITH_TIMEOUT(!client.isBusy(), waitMs);

    QCOMPARE(log.events, QStringList{QStringLiteral("anyError")});
    // The server saw no request, so the file is opened before the request goes out.
    QVERIFY(m_server->requestedPaths().isEmpty());
}

void TestHttpClient::abortFromProgressHandlerLeavesFile()
{
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n";
    // Announces 1000000 bytes but sends three blocks and then holds the connection open, so the
    // transfer cannot end by itself.
    m_server->setHeldResponse("/setup.exe", head + patternBody(3 * 4096));

    HttpClient client(m_manager.get());
    EventLog log;
    log.watch(client);
    bool abortedBeforeReturn = false;
    qint64 writtenAtAbort = -1;
    // Only the first progress aborts. abort() must raise aborted before it returns, which
    // abortedBeforeReturn records.
    connect(&client, &HttpClient::progress, this, [&](const HttpProgress& p) {
        if (writtenAtAbort >= 0) {
            return;
        }
        writtenAtAbort = p.bytesRead;
        client.abort();
        abortedBeforeReturn = log.events.contains(QStringLiteral("aborted"));
    });
    client.setUrl(m_server->url("/setup.exe"));
    client.setOutputFileName(m_output);
    client.read();
    QTRY_VERIFY_WITH_TIMEOUT(!client.isBusy(), waitMs);
    QVERIFY(abortedBeforeReturn);

    // Once the server has seen the connection go, nothing more can arrive.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->closedConnections(), 1, waitMs);
    // Lets any queued delivery run before checking that nothing followed aborted.
    QCoreApplication::processEvents();
    QCOMPARE(log.events, (QStringList{QStringLiteral("progress"), QStringLiteral("aborted")}));
    // An abort keeps the file with exactly the bytes reported at that point.
    QCOMPARE(QFile(m_output).size(), writtenAtAbort);

    client.abort(); // idle: nothing happens
    QCOMPARE(log.events.size(), 2);
}

void TestHttpClient::nextTransferFromProgressHandler()
{
    // The first transfer has three blocks waiting when its first progress handler aborts it and starts
    // the next one: nothing more of the first is delivered, and nothing of it reaches the next file.
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n";
    m_server->setHeldResponse("/setup.exe", head + patternBody(3 * 4096));
    const QByteArray small = patternBody(1000);
    m_server->setResponse("/small.bin", TestHttpServer::response(200, "OK", {}, small));
    const QString next = m_dir->filePath(QStringLiteral("next.bin"));

    HttpClient client(m_manager.get());
    EventLog log;
    log.watch(client);
    bool restarted = false;
    // The second transfer's progress also reaches this handler, so restarted lets only the first
    // one abort and restart.
    connect(&client, &HttpClient::progress, this, [&] {
        if (restarted)
            return;
        restarted = true;
        client.abort();
        client.setUrl(m_server->url("/small.bin"));
        client.setOutputFileName(next);
        client.read();
    });
    client.setUrl(m_server->url("/setup.exe"));
    client.setOutputFileName(m_output);
    client.read();
    QTRY_VERIFY_WITH_TIMEOUT(log.events.contains(QStringLiteral("done")), waitMs);

    QCOMPARE(log.outcome(), (QStringList{QStringLiteral("aborted"), QStringLiteral("done")}));
    QCOMPARE(log.events.first(), QStringLiteral("progress"));
    // The first delivery is one block of the three waiting, and the first file holds just that
    // block.
    QCOMPARE(log.progress.first().bytesRead, HttpClient::blockSize);
    QCOMPARE(QFile(m_output).size(), HttpClient::blockSize);
    QCOMPARE(fileContents(next), small);
    // Each transfer ends in exactly one finished: Aborted for the first and ok for the second.
    QCOMPARE(log.results.size(), 2);
    QCOMPARE(log.results.at(0).status, TransferResult::Status::Aborted);
    QVERIFY(log.results.at(1).ok());
}

void TestHttpClient::destructionDropsTransferSilently_data()
{
    // false: the test destroys the client after its first progress. true: the progress handler
    // hands it to deleteLater.
    QTest::addColumn<bool>("fromHandler");
    QTest::newRow("between events") << false;
    QTest::newRow("later, from its progress handler") << true;
}

void TestHttpClient::destructionDropsTransferSilently()
{
    QFETCH(bool, fromHandler);
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n";
    m_server->setHeldResponse("/setup.exe", head + patternBody(3 * 4096));

    auto client = std::make_unique<HttpClient>(m_manager.get());
    // Turns null when the client is deleted, which proves the deleteLater did run.
    const QPointer<HttpClient> watched(client.get());
    EventLog log;
    log.watch(*client);
    if (fromHandler) {
        // A handler never deletes the object whose signal it serves; it asks for the deletion.
        connect(client.get(), &HttpClient::progress, this, [&] {
            // Once released, client is null, so later progress before the deletion does nothing.
            // The client.reset() below is then a no-op.
            if (client)
                client.release()->deleteLater();
        });
    }
    client->setUrl(m_server->url("/setup.exe"));
    client->setOutputFileName(m_output);
    client->read();
    QTRY_VERIFY_WITH_TIMEOUT(!log.progress.isEmpty(), waitMs);
    client.reset();

    QTRY_COMPARE_WITH_TIMEOUT(m_server->closedConnections(), 1, waitMs);
    // Destruction raises neither aborted nor any other end event, and the file written so far is
    // left in place.
    QCOMPARE(log.outcome(), QStringList{});
    QVERIFY(watched.isNull());
    QVERIFY(QFile::exists(m_output));
}

bool TestHttpClient::makeCertificates()
{
    if (!m_ca.isEmpty()) {
        return true;
    }
    if (!m_certDir.isValid()) {
        return false;
    }
    // True only for a normal exit with code 0 within 60 s. A program that cannot be started also
    // fails waitForFinished.
    const auto run = [this](const QStringList& args) {
        QProcess openssl;
        openssl.setWorkingDirectory(m_certDir.path());
        openssl.start(QStringLiteral("openssl"), args);
        return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit &&
               openssl.exitCode() == 0;
    };
    {
        QFile extensions(m_certDir.filePath(QStringLiteral("server.ext")));
        if (!extensions.open(QIODevice::WriteOnly)) {
            return false;
        }
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                         "basicConstraints=CA:FALSE\n"
                         "keyUsage=digitalSignature,keyEncipherment\n"
                         "extendedKeyUsage=serverAuth\n");
    }
    // A P-256 key written without a pass phrase (-nodes), so the server can load it unprompted.
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Each step runs only if the one before succeeded; both certificates are valid for two days.
    const bool made =
        run(QStringList{"req", "-x509", "-days", "2", "-subj", "/CN=Wrenlift Test CA", "-keyout", "ca.key",
                        "-out", "ca.pem"} +
            ecKey) &&
        run(QStringList{"req", "-subj", "/CN=localhost", "-keyout", "server.key", "-out", "server.csr"} +
            ecKey) &&
        run({"x509", "-req", "-days", "2", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
             "-CAcreateserial", "-extfile", "server.ext", "-out", "server.pem"});
    if (!made) {
        return false;
    }
    m_ca = QSslCertificate::fromPath(m_certDir.filePath(QStringLiteral("ca.pem")));
    return !m_ca.isEmpty();
}

// Needs makeCertificates() first. The server shows its certificate and asks none of the client
// (VerifyNone), and null comes back when the key cannot be read or listening fails.
std::unique_ptr<TestHttpServer> TestHttpClient::startTlsServer()
{
    QFile keyFile(m_certDir.filePath(QStringLiteral("server.key")));
    if (!keyFile.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(QSslCertificate::fromPath(m_certDir.filePath(QStringLiteral("server.pem"))));
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto sslServer = std::make_unique<QSslServer>();
    sslServer->setSslConfiguration(tls);
    auto server = std::make_unique<TestHttpServer>(std::move(sslServer));
    return server->listen() ? std::move(server) : nullptr;
}

void TestHttpClient::tlsWithTrustedCertificate()
{
    if (!QSslSocket::supportsSsl()) {
        QSKIP("No TLS backend available");
    }
    QVERIFY(makeCertificates());
    const auto server = startTlsServer();
    QVERIFY(server);
    const QByteArray body = patternBody(9000);
    server->setResponse("/pad.xml", TestHttpServer::response(200, "OK", {"Content-Type: text/xml"}, body));

    // The manager adds the test CA, so the handshake passes and the body arrives whole.
    TrustingManager manager(m_ca);
    HttpClient client(&manager);
    EventLog log;
    runToEnd(client, log, server->url("/pad.xml"));

    QCOMPARE(log.outcome(), QStringList{QStringLiteral("done")});
    QCOMPARE(fileContents(m_output), body);
}

void TestHttpClient::tlsWithUntrustedCertificateFails()
{
    if (!QSslSocket::supportsSsl()) {
        QSKIP("No TLS backend available");
    }
    QVERIFY(makeCertificates());
    const auto server = startTlsServer();
    QVERIFY(server);
    server->setResponse("/pad.xml", TestHttpServer::response(200, "OK", {}, "secret"));

    // Without the test CA the handshake fails.
    HttpClient client(m_manager.get()); // the system's trust store only
    EventLog log;
    runToEnd(client, log, server->url("/pad.xml"));

    QCOMPARE(log.events, (QStringList{QStringLiteral("anyError"), QStringLiteral("certificateError")}));
    QVERIFY(!log.certificateDetails.isEmpty());
    QVERIFY(!QFile::exists(m_output));
    // The server saw no request, so nothing is sent before trust is settled.
    QVERIFY(server->requestedPaths().isEmpty());
}

void TestHttpClient::refusesRedirectFromHttpsToHttp()
{
    if (!QSslSocket::supportsSsl()) {
        QSKIP("No TLS backend available");
    }
    QVERIFY(makeCertificates());
    const auto server = startTlsServer();
    QVERIFY(server);
    m_server->setResponse("/setup.exe", TestHttpServer::response(200, "OK", {}, "plain"));
    // The TLS server redirects to the plain server's address for the same path.
    server->setResponse(
        "/setup.exe",
        TestHttpServer::response(302, "Found", {"Location: " + m_server->url("/setup.exe").toLatin1()}, {}));

    TrustingManager manager(m_ca);
    HttpClient client(&manager);
    EventLog log;
    runToEnd(client, log, server->url("/setup.exe"));

    QCOMPARE(log.events, (QStringList{QStringLiteral("anyError"), QStringLiteral("httpError 302")}));
    QVERIFY(!QFile::exists(m_output));
    // The plain server saw no request, so the move from https to http is refused before it is
    // followed.
    QVERIFY(m_server->requestedPaths().isEmpty());
}

void TestHttpClient::reportsEachEndInOneResult_data()
{
    QTest::addColumn<QString>("url"); // %1: the server's port
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("httpCode");
    QTest::addColumn<QString>("details");
    using S = TransferResult::Status;
    // %1 is filled with the server's port in the test.
    const QString http = QStringLiteral("http://127.0.0.1:%1/f");
    QTest::newRow("done") << http << TestHttpServer::response(200, "OK", {}, "abc") << QStringList{"done"}
                          << int(S::Done) << 200 << QString();
    // A gzip body is refused with no HTTP code in the result and "gzip" as its details.
    QTest::newRow("gzip refused") << http
                                  << TestHttpServer::response(200, "OK", {"Content-Encoding: gzip"},
                                                              patternBody(3000))
                                  << QStringList{"anyError"} << int(S::Encoding) << 0 << "gzip";
    QTest::newRow("identity encoding is fine")
        << http << TestHttpServer::response(200, "OK", {"Content-Encoding: identity"}, "abc")
        << QStringList{"done"} << int(S::Done) << 200 << QString();
    // An empty wire makes the server close without sending a byte.
    QTest::newRow("closed without a word")
        << http << QByteArray() << QStringList{"anyError", "hostUnreachable"} << int(S::NoAnswer) << 0
        << QString();
    // An ftp address is refused before anything is sent; its wire is never used.
    QTest::newRow("ftp address") << QStringLiteral("ftp://127.0.0.1:%1/f") << QByteArray()
                                 << QStringList{"anyError", "hostUnreachable"} << int(S::UnsupportedAddress)
                                 << 0 << "ftp";
    QTest::newRow("redirect loop") << http << TestHttpServer::response(302, "Found", {"Location: /f"}, {})
                                   << QStringList{"anyError", "httpError 302"} << int(S::RedirectRefused)
                                   << 302 << "/f";
    QTest::newRow("server error") << http << TestHttpServer::response(503, "Busy", {}, "later")
                                  << QStringList{"anyError", "httpError 503"} << int(S::HttpStatus) << 503
                                  << QString();
}

void TestHttpClient::reportsEachEndInOneResult()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, wire);
    QFETCH(QStringList, events);
    QFETCH(int, status);
    QFETCH(int, httpCode);
    QFETCH(QString, details);
    m_server->setResponse("/f", wire);

    HttpClient client(m_manager.get());
    EventLog log;
    runToEnd(client, log, url.arg(m_server->port()));

    QCOMPARE(log.outcome(), events);
    // Each end, good or bad, gives exactly one finished, carrying the address asked for.
    QCOMPARE(log.results.size(), 1);
    const TransferResult& result = log.results.first();
    QCOMPARE(int(result.status), status);
    QCOMPARE(result.httpCode, httpCode);
    QCOMPARE(result.url, url.arg(m_server->port()));
    if (!details.isEmpty())
        QCOMPARE(result.details, details);
    // The file is there only for a good end.
    QCOMPARE(QFile::exists(m_output), result.ok());
}

void TestHttpClient::stallEndsInTimeout_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("keepPartial");
    QTest::addColumn<bool>("kept");
    // The announced length is never reached, so the held connection goes quiet.
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
    // An empty wire gets no answer at all.
    QTest::newRow("no answer at all") << QByteArray() << true << false;
    QTest::newRow("headers, then nothing") << head << true << false; // nothing worth keeping
    QTest::newRow("part of the body, then nothing") << head + patternBody(5000) << true << true;
    QTest::newRow("part of the body, not kept") << head + patternBody(5000) << false << false;
}

void TestHttpClient::stallEndsInTimeout()
{
    QFETCH(QByteArray, wire);
    QFETCH(bool, keepPartial);
    QFETCH(bool, kept);
    m_server->setHeldResponse("/setup.exe", wire);

    HttpClient client(m_manager.get());
    // 400 ms of silence ends the transfer, reported in the details as "0.4".
    client.setInactivityTimeout(400);
    client.setKeepPartialOnInterruption(keepPartial);
    EventLog log;
    runToEnd(client, log, m_server->url("/setup.exe"));
    m_server->releaseHeld();

    QCOMPARE(log.outcome(), QStringList{QStringLiteral("anyError")});
    QCOMPARE(int(log.results.value(0).status), int(TransferResult::Status::TimedOut));
    QCOMPARE(log.results.value(0).details, QStringLiteral("0.4"));
    // Only a partial body, with keepPartial set, leaves a file; headers alone leave nothing.
    QCOMPARE(QFile::exists(m_output), kept);
}

void TestHttpClient::redirectFailuresNameTheirCause_data()
{
    using S = TransferResult::Status;
    QTest::addColumn<QString>("target"); // %1: a closed port; %2: the TLS server's port
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("details"); // how they start
    QTest::newRow("closed port") << "http://127.0.0.1:%1/setup.exe" << int(S::Refused) << "";
    QTest::newRow("no such host") << "http://wrenlift-test.invalid/setup.exe" << int(S::HostNotFound) << "";
    QTest::newRow("ftp") << "ftp://127.0.0.1/setup.exe" << int(S::UnsupportedAddress) << "ftp";
    QTest::newRow("file") << "file:///etc/passwd" << int(S::UnsupportedAddress) << "file";
    QTest::newRow("data") << "data:application/octet-stream,MZ" << int(S::UnsupportedAddress) << "data";
    QTest::newRow("javascript") << "javascript:alert(1)" << int(S::UnsupportedAddress) << "javascript";
    QTest::newRow("https, self-signed") << "https://127.0.0.1:%2/setup.exe" << int(S::Certificate) << "";
}

// A redirect followed to an address that fails names that address and the real cause, not the redirect.
void TestHttpClient::redirectFailuresNameTheirCause()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QString, details);
    // A port that was just listened on and closed, so connecting to it is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    std::unique_ptr<TestHttpServer> tls;
    if (status == int(TransferResult::Status::Certificate)) {
        if (!QSslSocket::supportsSsl())
            QSKIP("No TLS backend available");
        QVERIFY(makeCertificates());
        tls = startTlsServer();
        QVERIFY(tls);
        tls->setResponse("/setup.exe", TestHttpServer::response(200, "OK", {}, "secret"));
    }
    // replace rather than arg, so rows without a placeholder stay as they are. %2 becomes 0 when
    // no TLS server runs.
    target.replace(QStringLiteral("%1"), QString::number(closedPort));
    target.replace(QStringLiteral("%2"), QString::number(tls ? tls->port() : 0));
    m_server->setResponse("/setup.exe",
                          TestHttpServer::response(302, "Found", {"Location: " + target.toUtf8()}, {}));

    HttpClient client(m_manager.get());
    EventLog log;
    runToEnd(client, log, m_server->url("/setup.exe"));
    // value(0) gives a default result if finished never came, so the comparisons fail instead of
    // the test crashing.
    const TransferResult result = log.results.value(0);
    QCOMPARE(int(result.status), status);
    // The result names the redirect's target, not the first address.
    QCOMPARE(result.url, target);
    QVERIFY2(result.details.startsWith(details), qPrintable(result.details));
    QVERIFY(!QFile::exists(m_output));
}

void TestHttpClient::fullDiskSaysWhy_data()
{
    QTest::addColumn<bool>("withLength");
    QTest::newRow("without a length") << false;
    QTest::newRow("with a length") << true;
}

// A disk that fills up part way through a block gives the system's reason, not "Unknown error".
void TestHttpClient::fullDiskSaysWhy()
{
#ifndef Q_OS_LINUX
    QSKIP("mounts a small tmpfs");
#else
    QFETCH(bool, withLength);
    const qvx::test::ScopedMount small(
        "wrenlift-full", m_dir->filePath(QStringLiteral("small")).toStdString(), "tmpfs", 0, "size=64k");
    QVERIFY2(small.mounted(), std::strerror(small.error()));
    // An odd size, so that the last write that fits stops inside a block.
    m_server->setResponse("/setup.exe",
                          TestHttpServer::response(200, "OK", {}, patternBody(1000003), withLength));
    HttpClient client(m_manager.get());
    EventLog log;
    log.watch(client);
    client.setUrl(m_server->url("/setup.exe"));
    client.setOutputFileName(m_dir->filePath(QStringLiteral("small/setup.exe.wl!")));
    client.read();
    QTRY_VERIFY_WITH_TIMEOUT(!client.isBusy(), waitMs);
    QCOMPARE(int(log.results.value(0).status), int(TransferResult::Status::OutputFile));
    // The details must be the system's text for a full disk, in the local 8-bit encoding.
    QCOMPARE(log.results.value(0).details, QString::fromLocal8Bit(std::strerror(ENOSPC)));
#endif
}

void TestHttpClient::memoryStaysFlatOnAFastServer_data()
{
    QTest::addColumn<bool>("withLength");
    QTest::newRow("without a length") << false;
    QTest::newRow("with a length") << true;
}

// However much faster the network is than the disk, what has come and is not yet written stays a few
// blocks: the process's peak memory grows by far less than the file, here 256 MiB from a server on this
// machine to a disk made slow.
void TestHttpClient::memoryStaysFlatOnAFastServer()
{
#ifndef Q_OS_LINUX
    QSKIP("reads the peak memory from /proc");
#elif defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer keeps freed memory in its quarantine, so the peak tells nothing of the buffer");
#else
    QFETCH(bool, withLength);
    constexpr qint64 size = qint64(256) * 1024 * 1024;
    // The server has a thread of its own, so that it goes on sending while this one writes.
    QThread serverThread;
    serverThread.start();
    // A context object living in the server thread. The blocking call runs the lambda there and
    // waits, so the server and its sockets belong to that thread, and url stays empty if listening
    // failed.
    QObject inServerThread;
    inServerThread.moveToThread(&serverThread);
    std::unique_ptr<TestHttpServer> server;
    QString url;
    QMetaObject::invokeMethod(
        &inServerThread,
        [&] {
            server = std::make_unique<TestHttpServer>();
            if (!server->listen())
                return;
            server->setStreamedResponse(
                "/big.exe",
                "HTTP/1.1 200 OK\r\n" +
                    (withLength ? "Content-Length: " + QByteArray::number(size) + "\r\n" : QByteArray()) +
                    "Connection: close\r\n\r\n",
                size);
            url = server->url("/big.exe");
        },
        Qt::BlockingQueuedConnection);
    // Runs at scope exit, even after a failed QVERIFY. It destroys the server in its own thread
    // before stopping the thread.
    const auto stopServer = qScopeGuard([&] {
        QMetaObject::invokeMethod(
            &inServerThread, [&] { server.reset(); }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
    });
    QVERIFY(!url.isEmpty());
    // VmHWM is the peak resident size in kB; -1 when the status file or the line cannot be read.
    const auto peakKiB = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
            return qint64(-1);
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return qint64(-1);
    };
    // The peak is set back to what the process holds now, so that only this download counts.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Exactly one byte must be written for the reset to count.
    QVERIFY(clear.open(QIODevice::WriteOnly) && clear.write("5") == 1);
    clear.close();
    const qint64 before = peakKiB();
    QVERIFY(before > 0);

    HttpClient client(m_manager.get());
    EventLog log;
    QObject::connect(&client, &HttpClient::finished, [&log](const TransferResult& r) { log.results << r; });
    // A disk slower than the network: every MiB written takes a while longer.
    QObject::connect(&client, &HttpClient::progress, [](const HttpProgress& p) {
        if (p.bytesRead % (1024 * 1024) == 0)
            QThread::msleep(30);
    });
    client.setUrl(url);
    client.setOutputFileName(m_output);
    client.read();
    // A much longer wait than elsewhere, for 256 MiB at the slowed pace.
    QTRY_VERIFY_WITH_TIMEOUT(!client.isBusy(), 150000);
    QCOMPARE(int(log.results.value(0).status), int(TransferResult::Status::Done));
    QCOMPARE(QFileInfo(m_output).size(), size);
    const qint64 grownKiB = peakKiB() - before;
    // The peak may grow by under 48 MiB, far below the 256 MiB file.
    QVERIFY2(grownKiB < 48 * 1024, qPrintable(QStringLiteral("grew by %1 MiB").arg(grownKiB / 1024)));
    qInfo("peak memory grew by %lld KiB", grownKiB);
#endif
}

void TestHttpClient::slowServersEnd_data()
{
    using Status = TransferResult::Status;
    QTest::addColumn<QByteArray>("wire");
    // A drop of 10 bytes every 100 ms is 100 bytes a second, well under the 2000 asked for.
    QTest::addColumn<QByteArray>("drop"); // trickled every 100 ms; empty: the wire is all
    QTest::addColumn<bool>("holdOpen");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<int>("minimumSpeed"); // bytes a second, over windows of 800 ms
    QTest::addColumn<int>("status");
    // A deadline shows as seconds ("1.5" for 1500 ms). A speed failure shows as the speed and the
    // window in seconds ("2000 0.8").
    QTest::addColumn<QString>("details");
    QTest::addColumn<bool>("kept"); // the partial file, for resuming
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
    // Each byte comes well within the inactivity timeout, so only the deadline or the speed ends these.
    QTest::newRow("trickle past the deadline")
        << head << QByteArray("x") << false << 1500 << 0 << int(Status::DeadlineExceeded) << "1.5" << true;
    QTest::newRow("no headers before the deadline") << QByteArray() << QByteArray() << true << 800 << 0
                                                    << int(Status::DeadlineExceeded) << "0.8" << false;
    QTest::newRow("trickle below the minimum speed")
        << head << QByteArray(10, 'x') << false << 0 << 2000 << int(Status::Stalled) << "2000 0.8" << true;
    QTest::newRow("nothing at all below the minimum speed")
        << QByteArray() << QByteArray() << true << 0 << 2000 << int(Status::Stalled) << "2000 0.8" << false;
    // A server that keeps up passes both, however long the file.
    QTest::newRow("fast within both")
        << TestHttpServer::response(200, "OK", {}, patternBody(300000)) << QByteArray() << false << 10000
        << 1000 << int(Status::Done) << "" << true;
}

void TestHttpClient::slowServersEnd()
{
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, drop);
    QFETCH(bool, holdOpen);
    QFETCH(int, deadlineMs);
    QFETCH(int, minimumSpeed);
    QFETCH(int, status);
    QFETCH(QString, details);
    QFETCH(bool, kept);
    // A trickle if there is a drop, otherwise a held or a plain response.
    if (!drop.isEmpty())
        m_server->setTrickleResponse("/setup.exe", wire, drop, 100);
    else if (holdOpen)
        m_server->setHeldResponse("/setup.exe", wire);
    else
        m_server->setResponse("/setup.exe", wire);

    HttpClient client(m_manager.get());
    // 15 s of inactivity is never reached, so in the slow rows only the deadline or the speed can
    // end the transfer.
    client.setInactivityTimeout(15000);
    // Rows with 0 for the deadline or the speed expect that setting not to end the transfer.
    client.setTotalDeadline(deadlineMs);
    client.setMinimumSpeed(minimumSpeed, 800);
    client.setKeepPartialOnInterruption(true);
    EventLog log;
    runToEnd(client, log, m_server->url("/setup.exe"));
    m_server->releaseHeld();

    QCOMPARE(int(log.results.value(0).status), status);
    QCOMPARE(log.results.value(0).details, details);
    QCOMPARE(QFile::exists(m_output), kept);
}

void TestHttpClient::resumesOnlyExactlyTheRest_data()
{
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<bool>("resumed");
    QTest::addColumn<int>("requests");
    const QByteArray body = patternBody(10000);
    const QByteArray rest = body.mid(4000);
    // A 206 sending bytes 4000 to 9999 with the given range and ETag.
    const auto partial = [&](const QByteArray& range, const QByteArray& etag) {
        return TestHttpServer::response(206, "Partial Content", {"Content-Range: " + range, "ETag: " + etag},
                                        rest);
    };
    const QByteArray whole = TestHttpServer::response(200, "OK", {"ETag: \"v2\""}, body);
    // Only a 206 with the same ETag, starting exactly at 4000 with a readable range, resumes in
    // one request. The other rows make the client start over, and the second request gets the
    // plain 200.
    QTest::newRow("206, same file") << QList<QByteArray>{partial("bytes 4000-9999/10000", "\"v1\"")} << true
                                    << 1;
    QTest::newRow("206, total unknown")
        << QList<QByteArray>{partial("bytes 4000-9999/*", "\"v1\"")} << true << 1;
    QTest::newRow("206, other file") << QList<QByteArray>{partial("bytes 4000-9999/10000", "\"v2\""), whole}
                                     << false << 2;
    QTest::newRow("206, other range")
        << QList<QByteArray>{partial("bytes 3000-8999/10000", "\"v1\""), whole} << false << 2;
    QTest::newRow("206, broken range")
        << QList<QByteArray>{partial("bytes 4000-x/10000", "\"v1\""), whole} << false << 2;
    // A 200 to the ranged request replaces the file in one request.
    QTest::newRow("200, ranges ignored") << QList<QByteArray>{whole} << false << 1;
    QTest::newRow("416") << QList<QByteArray>{TestHttpServer::response(416, "Range Not Satisfiable", {}, {}),
                                              whole}
                         << false << 2;
}

void TestHttpClient::resumesOnlyExactlyTheRest()
{
    QFETCH(QList<QByteArray>, answers);
    QFETCH(bool, resumed);
    QFETCH(int, requests);
    const QByteArray body = patternBody(10000);
    {
        QFile first(m_output);
        QVERIFY(first.open(QIODevice::WriteOnly));
        // The first 4000 bytes are on disk, as a resumed transfer finds them.
        first.write(body.left(4000));
    }
    m_server->setResponseSequence("/setup.exe", answers);

    HttpClient client(m_manager.get());
    // Asks to resume at 4000 only if the server's copy is still the one with ETag "v1".
    client.setResume(4000, "\"v1\"");
    EventLog log;
    runToEnd(client, log, m_server->url("/setup.exe"));

    QCOMPARE(log.outcome(), QStringList{QStringLiteral("done")});
    QCOMPARE(fileContents(m_output), body);
    QCOMPARE(log.results.value(0).resumed, resumed);
    QCOMPARE(m_server->requestedPaths().size(), requests);
    const QList<QByteArray> firstRequest = m_server->requestHeaders().first();
    // The header lines keep their '\r' because the server splits on '\n' only.
    QVERIFY(firstRequest.contains("Range: bytes=4000-\r"));
    QVERIFY(firstRequest.contains("If-Range: \"v1\"\r"));
    if (requests > 1) // started over: a plain request
        QVERIFY(!m_server->requestHeaders().last().contains("Range: bytes=4000-\r"));
    // The progress counts from what was on disk, or from nothing when the file started over.
    QCOMPARE(log.progress.first().bytesRead > HttpClient::blockSize, resumed);
    QCOMPARE(log.progress.last().bytesRead, 10000);
    QCOMPARE(log.progress.last().dataSize, 10000);
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_HttpClient.moc"
