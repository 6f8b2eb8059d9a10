#include "tools/screenshots/ShotServer.h"

#include <QHostAddress>
#include <QTcpSocket>

ShotServer::ShotServer(quint16 preferredPort, QObject* parent) : QObject(parent)
{
    // Port 0 lets the system choose a free port; address() reads the port actually bound, so
    // callers need not know which one it is.
    if (!m_server.listen(QHostAddress::LocalHost, preferredPort))
        m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // Parented to this, the socket lives until deleteLater after its disconnect, or until
            // the server object goes.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString ShotServer::address(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void ShotServer::serve(QTcpSocket* socket)
{
    // The request head is small; answer once it is complete and ignore anything after it.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    // A request can arrive over several readyRead calls; the property keeps the earlier bytes
    // between them.
    socket->setProperty("request", request);
    // The answered flag keeps later bytes on the same connection from producing a second response.
    if (!request.contains("\r\n\r\n") || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);

    // From "GET /demo-app.xml HTTP/1.1" the second word, /demo-app.xml, becomes the lookup key;
    // any query string stays part of it.
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
    const Answer found = m_answers.value(path, Answer{404, "text/html", "<h1>Not Found</h1>", -1});

    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(found.status) + (found.status == 200 ? " OK" : " Not Found");
    head += "\r\nContent-Type: " + found.contentType;
    head += "\r\nContent-Length: " + QByteArray::number(found.body.size());
    head += "\r\nConnection: close\r\n\r\n";
    socket->write(head);
    if (found.holdAfter < 0) {
        socket->write(found.body);
        socket->disconnectFromHost();
    } else {
        // Content-Length still names the whole body, so the client keeps waiting for bytes that
        // never come.
        socket->write(found.body.left(found.holdAfter));
    }
}
