// A small HTTP server on 127.0.0.1 for the window's flow tests: canned answers per path, with or
// without a length, cut short, or held open to keep a transfer running.
#pragma once

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QTcpServer>

struct CannedAnswer
{
    int status = 200;
    QByteArray contentType = "application/octet-stream";
    QByteArray body;
    bool announceLength = true;
    qint64 sendOnly = -1;       // send only this many body bytes, then...
    bool dropAfterPart = false; // ...close the connection, rather than keep it open
    QByteArray etag{};          // sent as ETag when not empty
    bool honourRanges = false;  // answers "Range: bytes=N-" with 206 while If-Range matches the ETag
    QByteArray extraHeaders{};  // further header lines, each ending in CR LF
};

Q_DECLARE_METATYPE(CannedAnswer)

class UiTestServer : public QObject
{
    Q_OBJECT
public:
    UiTestServer();

    quint16 port() const { return m_server.serverPort(); }
    // The address as the updater's parameters hold it: host and path, no scheme.
    QString address(const QString& path) const;
    void answer(const QByteArray& path, const CannedAnswer& canned) { m_answers.insert(path, canned); }
    int requests(const QByteArray& path) const { return m_requests.value(path); }
    QByteArray lastUserAgent() const { return m_userAgent; }
    // The Range header of the last request for `path`, "" when it had none.
    QByteArray lastRange(const QByteArray& path) const { return m_ranges.value(path); }

private:
    void serve(class QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QByteArray, CannedAnswer> m_answers;
    QHash<QByteArray, int> m_requests;
    QByteArray m_userAgent;
    QHash<QByteArray, QByteArray> m_ranges;
};
