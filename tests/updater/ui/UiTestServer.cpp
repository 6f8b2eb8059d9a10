#include "tests/updater/ui/UiTestServer.h"

#include <QTcpSocket>

UiTestServer::UiTestServer()
{
    // No port is given, so the system picks a free one, which port() then reports.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QString UiTestServer::address(const QString& path) const
{
    return QStringLiteral("127.0.0.1:%1%2").arg(port()).arg(path);
}

void UiTestServer::serve(QTcpSocket* socket)
{
    // A request may arrive over several reads, so the bytes so far are kept on the socket until
    // the blank line that ends the headers shows up.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const qsizetype end = request.indexOf("\r\n\r\n");
    // The "answered" flag stops later reads on the same connection from producing a second answer.
    if (end < 0 || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);

    const QList<QByteArray> lines = request.left(end).split('\n');
    // The path is the second word of the request line, as in "GET /pad.xml HTTP/1.1".
    const QByteArray path = lines.value(0).split(' ').value(1);
    QByteArray range, ifRange;
    for (const QByteArray& line : lines) {
        const QByteArray lower = line.toLower();
        if (lower.startsWith("user-agent:"))
            m_userAgent = line.mid(11).trimmed();
        if (lower.startsWith("range:"))
            range = line.mid(6).trimmed();
        if (lower.startsWith("if-range:"))
            ifRange = line.mid(9).trimmed();
    }
    ++m_requests[path];
    m_ranges.insert(path, range);

    CannedAnswer canned = m_answers.value(path, CannedAnswer{404, "text/plain", "not here", true, -1, false});
    qint64 from = 0;
    // A range is honoured only on a 200 answer that allows it, only in the open-ended "bytes=N-"
    // form, and only when If-Range equals the ETag; an absent If-Range meets that only when the
    // answer has no ETag.
    if (canned.status == 200 && canned.honourRanges && range.startsWith("bytes=") && range.endsWith('-') &&
        ifRange == canned.etag) {
        // For "bytes=4-" the digits start at 6 and are 8 - 7 = 1 long, so from = 4. A 10-byte body
        // is then answered with 206, "bytes 4-9/10" and its last 6 bytes. "bytes=0-" keeps the 200
        // answer.
        from = range.mid(6, range.size() - 7).toLongLong();
    }
    const int status = from > 0 ? 206 : canned.status;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status < 300 ? " OK" : " Failed") +
                      "\r\nContent-Type: " + canned.contentType + "\r\nConnection: close\r\n" +
                      canned.extraHeaders;
    if (!canned.etag.isEmpty())
        head += "ETag: " + canned.etag + "\r\n";
    if (from > 0) {
        head += "Content-Range: bytes " + QByteArray::number(from) + '-' +
                QByteArray::number(canned.body.size() - 1) + '/' + QByteArray::number(canned.body.size()) +
                "\r\n";
        canned.body = canned.body.mid(from);
    }
    if (canned.announceLength)
        head += "Content-Length: " + QByteArray::number(canned.body.size()) + "\r\n";
    socket->write(head + "\r\n");
    // sendOnly counts bytes of the body as it stands after any range cut.
    if (canned.sendOnly >= 0) {
        socket->write(canned.body.left(canned.sendOnly));
        if (canned.dropAfterPart)
            socket->disconnectFromHost();
        return; // otherwise held open: the transfer stays running
    }
    socket->write(canned.body);
    socket->disconnectFromHost();
}
