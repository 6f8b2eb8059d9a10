#include "UiTestServer.h"

#include <QTcpSocket>

UiTestServer::UiTestServer()
{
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
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0 || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);

    const QList<QByteArray> lines = request.left(end).split('\n');
    const QByteArray path = lines.value(0).split(' ').value(1);
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("user-agent:"))
            m_userAgent = line.mid(11).trimmed();
    }
    ++m_requests[path];

    CannedAnswer canned = m_answers.value(path, CannedAnswer{404, "text/plain", "not here", true, -1, false});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(canned.status) +
                      (canned.status == 200 ? " OK" : " Failed") + "\r\nContent-Type: " + canned.contentType +
                      "\r\nConnection: close\r\n";
    if (canned.announceLength)
        head += "Content-Length: " + QByteArray::number(canned.body.size()) + "\r\n";
    socket->write(head + "\r\n");
    if (canned.sendOnly >= 0) {
        socket->write(canned.body.left(canned.sendOnly));
        if (canned.dropAfterPart)
            socket->disconnectFromHost();
        return; // otherwise held open: the transfer stays running
    }
    socket->write(canned.body);
    socket->disconnectFromHost();
}
