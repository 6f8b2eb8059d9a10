// ShotServer: a small HTTP server on 127.0.0.1 for the screenshots. Each path has one canned answer;
// an answer may stop part-way and keep the connection open, so a download can be caught in progress.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

class ShotServer : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        // Bytes of the body sent before the connection goes quiet; -1 sends all and closes.
        qsizetype holdAfter = -1;
    };

    // Listens on preferredPort, or on any free port when that one is taken.
    explicit ShotServer(quint16 preferredPort, QObject* parent = nullptr);

    bool listening() const { return m_server.isListening(); }
    // "http://127.0.0.1:<port>" followed by path.
    QString address(const QString& path) const;
    void answer(const QString& path, Answer answer) { m_answers.insert(path, std::move(answer)); }

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
};
