// A tiny HTTP/1.1 server on 127.0.0.1 for the client tests: each request path maps to canned bytes.
// Given a QSslServer instead of a plain QTcpServer, it answers over TLS.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <memory>

class QTcpSocket;

class TestHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit TestHttpServer(std::unique_ptr<QTcpServer> server = nullptr);
    ~TestHttpServer() override;

    bool listen();
    quint16 port() const;
    QString url(const QByteArray& path) const; // with the scheme matching the server kind

    // `wire` is everything sent back (status line, headers, body); the connection is then closed.
    void setResponse(const QByteArray& path, const QByteArray& wire);
    // Answers the requests for `path` in turn with these responses, the last one for every request after.
    void setResponseSequence(const QByteArray& path, const QList<QByteArray>& wires);
    // Sends `wire` and keeps the connection open, as a stalled server would, until releaseHeld().
    void setHeldResponse(const QByteArray& path, const QByteArray& wire, const QByteArray& rest = {});
    // Sends `wire`, then `drop` every `intervalMs` for as long as the client listens, as a server that
    // trickles would.
    void setTrickleResponse(const QByteArray& path, const QByteArray& wire, const QByteArray& drop,
                            int intervalMs);

    // A complete response with the given status and headers; Content-Length is added when asked for.
    static QByteArray response(int status, const QByteArray& reason, const QList<QByteArray>& headers,
                               const QByteArray& body, bool withLength = true);
    static QByteArray chunked(const QByteArray& body, int chunkSize);

    // Sends `wire`, then `bodyBytes` bytes of a pattern as fast as the client takes them, never holding
    // more than a little of it here: a fast server of a large file, whose memory stays flat.
    void setStreamedResponse(const QByteArray& path, const QByteArray& wire, qint64 bodyBytes);

    // Lets every held connection go on: sends its rest and closes it.
    void releaseHeld();

    QList<QByteArray> requestedPaths() const { return m_paths; }
    // Every request's header lines, in order.
    QList<QList<QByteArray>> requestHeaders() const { return m_allHeaders; }
    QByteArray lastHeader(const QByteArray& name) const;
    int closedConnections() const { return m_closed; }

private:
    struct Response
    {
        QByteArray wire;
        bool holdOpen = false;
        QByteArray rest; // sent by releaseHeld() before closing
        QByteArray drop; // trickled, when not empty
        int intervalMs = 0;
        qint64 streamed = -1; // bytes streamed after the wire, when not -1
    };

    void acceptConnections();
    void readRequest(QTcpSocket* socket);
    void trickle(QTcpSocket* socket, const Response& response);
    void stream(QTcpSocket* socket, qint64 bodyBytes);

    std::unique_ptr<QTcpServer> m_server;
    QHash<QByteArray, Response> m_responses;
    QHash<QByteArray, QList<QByteArray>> m_sequences;
    QList<QList<QByteArray>> m_allHeaders;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QTcpSocket*, QByteArray> m_held;
    QList<QByteArray> m_paths;
    QList<QByteArray> m_lastHeaders;
    int m_closed = 0;
};
