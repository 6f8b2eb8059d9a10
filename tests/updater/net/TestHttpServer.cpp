// Canned-response HTTP server used by the HttpClient tests.
#include "tests/updater/net/TestHttpServer.h"

#include <QHostAddress>
#include <QSslServer>
#include <QTcpSocket>
#include <algorithm>
#include <memory>
#include <utility>

// A null argument gets a plain QTcpServer, and passing a QSslServer makes url() give https.
// Connections are taken through the signal both server kinds emit when nextPendingConnection() has
// something to return.
TestHttpServer::TestHttpServer(std::unique_ptr<QTcpServer> server)
    : m_server(server ? std::move(server) : std::make_unique<QTcpServer>())
{
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
            &TestHttpServer::acceptConnections);
}

TestHttpServer::~TestHttpServer()
{
    // Connections still open close with the server, and their handlers use the other members: the
    // server goes first, while those still stand.
    m_server.reset();
}

bool TestHttpServer::listen()
{
    // Loopback only, and with no port given the system picks a free one, which port() then
    // reports.
    return m_server->listen(QHostAddress::LocalHost);
}

quint16 TestHttpServer::port() const
{
    return m_server->serverPort();
}

QString TestHttpServer::url(const QByteArray& path) const
{
    const bool tls = qobject_cast<QSslServer*>(m_server.get()) != nullptr;
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port())
        .arg(QString::fromLatin1(path));
}

void TestHttpServer::setResponse(const QByteArray& path, const QByteArray& wire)
{
    // Replaces any earlier response for the path. A non-empty sequence for the same path still
    // wins, because readRequest looks at sequences first.
    m_responses.insert(path, Response{wire, false, {}, {}, 0});
}

void TestHttpServer::setResponseSequence(const QByteArray& path, const QList<QByteArray>& wires)
{
    m_sequences.insert(path, wires);
}

void TestHttpServer::setHeldResponse(const QByteArray& path, const QByteArray& wire, const QByteArray& rest)
{
    m_responses.insert(path, Response{wire, true, rest, {}, 0});
}

void TestHttpServer::setStreamedResponse(const QByteArray& path, const QByteArray& wire, qint64 bodyBytes)
{
    // streamed is set after the aggregate initialiser, which leaves it at -1, the value that marks
    // the other kinds.
    Response response{wire, false, {}, {}, 0};
    response.streamed = bodyBytes;
    m_responses.insert(path, response);
}

void TestHttpServer::setTrickleResponse(const QByteArray& path, const QByteArray& wire,
                                        const QByteArray& drop, int intervalMs)
{
    m_responses.insert(path, Response{wire, false, {}, drop, intervalMs});
}

// Connection: close is always the last header, so the client may take the close as the end of the
// body. For example, response(200, "OK", {}, "abc") gives the status line, "Content-Length: 3",
// "Connection: close", a blank line and then "abc".
QByteArray TestHttpServer::response(int status, const QByteArray& reason, const QList<QByteArray>& headers,
                                    const QByteArray& body, bool withLength)
{
    QByteArray wire = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const QByteArray& header : headers) {
        wire += header + "\r\n";
    }
    if (withLength) {
        wire += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    wire += "Connection: close\r\n\r\n";
    return wire + body;
}

// Each piece gets its size in hex, then the zero chunk ends the body. 10000 bytes in 3000-byte
// chunks give three "bb8" chunks and one "3e8". chunkSize must be positive, or the loop never
// advances.
QByteArray TestHttpServer::chunked(const QByteArray& body, int chunkSize)
{
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += chunkSize) {
        const QByteArray piece = body.mid(at, chunkSize);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

QByteArray TestHttpServer::lastHeader(const QByteArray& name) const
{
    // Looks only at the lines of the most recent request, and the first match wins. Lines without
    // a colon, or starting with one, are skipped, and an absent header gives an empty array.
    for (const QByteArray& line : m_lastHeaders) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            return line.mid(colon + 1).trimmed();
        }
    }
    return {};
}

void TestHttpServer::acceptConnections()
{
    // Drains every pending connection. The disconnect handler counts the close, drops the socket's
    // buffer and held rest, and uses deleteLater, because the socket is still inside its own
    // signal.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++m_closed;
            m_buffers.remove(socket);
            m_held.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected raise no new signal, so they are read
        // here.
        if (socket->bytesAvailable() > 0) {
            readRequest(socket);
        }
    }
}

void TestHttpServer::readRequest(QTcpSocket* socket)
{
    // Bytes pile up per socket until the blank line that ends the headers; any request body is
    // ignored.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        return;
    }
    // Split on '\n' only, so each header line keeps its trailing '\r', which the client tests
    // match on.
    QList<QByteArray> lines = buffer.left(end).split('\n');
    // Cleared so that a further request on the same socket starts from nothing.
    buffer.clear();
    const QList<QByteArray> requestLine = lines.takeFirst().trimmed().split(' ');
    // An empty path when the request line has fewer than two words.
    const QByteArray path = requestLine.value(1);
    m_paths << path;
    m_lastHeaders = lines;
    m_allHeaders << lines;

    // operator[] adds an empty list for paths without a sequence. With {a, b}, the first request
    // gets a, and the second and every later one get b, since the last entry is never taken.
    QList<QByteArray>& sequence = m_sequences[path];
    if (!sequence.isEmpty()) {
        socket->write(sequence.size() > 1 ? sequence.takeFirst() : sequence.first());
        socket->disconnectFromHost();
        return;
    }
    const auto found = m_responses.constFind(path);
    // Unknown paths get a 404 with an empty body.
    const Response response =
        found != m_responses.cend()
            ? *found
            : Response{TestHttpServer::response(404, "Not Found", {}, {}), false, {}, {}, 0};
    socket->write(response.wire);
    // Only one mode applies, checked in this order: streamed, trickled, held, then a plain close.
    if (response.streamed >= 0) {
        stream(socket, response.streamed);
    } else if (!response.drop.isEmpty()) {
        trickle(socket, response);
    } else if (response.holdOpen) {
        m_held.insert(socket, response.rest);
    } else {
        socket->disconnectFromHost();
    }
}

void TestHttpServer::trickle(QTcpSocket* socket, const Response& response)
{
    // The timer goes with the socket, when the client hangs up.
    auto* timer = new QTimer(socket);
    // The timer is a child of the socket, so the deleteLater on disconnect also stops it; until
    // then it writes drop on every tick.
    connect(timer, &QTimer::timeout, socket, [socket, drop = response.drop] { socket->write(drop); });
    timer->start(response.intervalMs);
}

void TestHttpServer::stream(QTcpSocket* socket, qint64 bodyBytes)
{
    static constexpr qint64 piece = 64 * 1024;
    // The countdown and the block are shared, so every copy of topUp, the first call and each
    // bytesWritten, works on the same count.
    auto left = std::make_shared<qint64>(bodyBytes);
    auto block = std::make_shared<QByteArray>(piece, 'w');
    const auto topUp = [socket, left, block] {
        // At most four pieces, 256 KiB, wait in the socket at any time, so the server side stays
        // flat too. The socket closes only once the count is zero and everything is flushed.
        while (*left > 0 && socket->bytesToWrite() < 4 * piece) {
            const qint64 now = std::min(piece, *left);
            socket->write(block->constData(), now);
            *left -= now;
        }
        if (*left == 0 && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    // The socket is the context, so this connection ends with it.
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}

void TestHttpServer::releaseHeld()
{
    // m_held is emptied before the loop. The disconnected handler's m_held.remove then touches the
    // fresh hash, not the copy being walked, and later holds start from nothing.
    const auto held = std::exchange(m_held, {});
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        it.key()->write(it.value());
        it.key()->disconnectFromHost();
    }
}
