// A tiny HTTP/1.1 server on 127.0.0.1 for the client tests: each request path maps to canned bytes.
// Given a QSslServer instead of a plain QTcpServer, it answers over TLS.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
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

    // A complete response with the given status and headers; Content-Length is added when asked for.
    static QByteArray response(int status, const QByteArray& reason, const QList<QByteArray>& headers,
                               const QByteArray& body, bool withLength = true);
    static QByteArray chunked(const QByteArray& body, int chunkSize);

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
    };

    void acceptConnections();
    void readRequest(QTcpSocket* socket);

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
