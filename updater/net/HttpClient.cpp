// HttpClient runs on the owner's thread and leaves the socket work to QNetworkAccessManager, so
// every signal is emitted synchronously from the owner's event loop. Handlers may pump events,
// abort or even delete the client: each emission is followed by a check that the same transfer
// is still running before anything else is touched.
#include "HttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#ifndef QT_NO_SSL
#include <QSslError>
#endif

#include <algorithm>

namespace {

QUrl requestUrl(const QString& text)
{
    const QString full = text.contains(QLatin1String("://")) ? text : QLatin1String("http://") + text;
    return QUrl(full, QUrl::TolerantMode);
}

bool isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

HttpClient::HttpClient(QNetworkAccessManager* manager, QObject* parent) : QObject(parent), m_manager(manager)
{
    qRegisterMetaType<HttpProgress>();
}

HttpClient::~HttpClient()
{
    endTransfer();
}

void HttpClient::setUrl(const QString& url)
{
    m_url = url;
}

void HttpClient::setOutputFileName(const QString& path)
{
    m_outputFileName = path;
}

void HttpClient::setAgent(const QString& agent)
{
    m_agent = agent;
}

void HttpClient::read()
{
    if (m_busy) {
        return;
    }
    m_busy = true;
    ++m_transferId;
    m_dataSize = 0;
    m_bytesRead = 0;
    m_contentType.clear();
    m_tlsErrors.clear();
    m_finishPending = false;
    m_delivering = false;
    m_clock.start();

    m_file.setFileName(m_outputFileName);
    // Unbuffered: every block is on disk when its progress is reported, and a full disk shows at once.
    const QIODevice::OpenMode creation = m_createNew ? QIODevice::NewOnly : QIODevice::Truncate;
    if (m_outputFileName.isEmpty() || !m_file.open(QIODevice::WriteOnly | creation | QIODevice::Unbuffered)) {
        startFailed(Failure::OutputFile);
        return;
    }

    const QUrl url = requestUrl(m_url);
    if (!m_manager || !isFetchable(url)) {
        startFailed(Failure::NoResponse);
        return;
    }

    QNetworkRequest request(url);
    if (!m_agent.isEmpty()) {
        request.setRawHeader("User-Agent", m_agent.toUtf8());
    }
    // The body must arrive as the server counts it: Content-Length is checked against the bytes
    // written, which transparent decompression would break.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);

    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpClient::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpClient::onFinished);
#ifndef QT_NO_SSL
    // Only recorded for the message; the errors are never ignored, so the handshake fails.
    connect(m_reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& error : errors) {
            texts << error.errorString();
        }
        m_tlsErrors = texts.join(QLatin1Char('\n'));
    });
#endif
}

void HttpClient::abort()
{
    if (!m_busy) {
        return;
    }
    endTransfer();
    emit aborted();
}

void HttpClient::startFailed(Failure failure)
{
    // Reported from the event loop so that the caller of read() never sees a signal inside it.
    const quint64 id = m_transferId;
    QTimer::singleShot(0, this, [this, id, failure] {
        if (m_busy && m_transferId == id) {
            fail(failure);
        }
    });
}

void HttpClient::onReadyRead()
{
    deliverAvailableData();
}

void HttpClient::onFinished()
{
    m_finishPending = true;
    deliverAvailableData();
}

int HttpClient::httpStatus() const
{
    const QVariant status =
        m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    return status.isValid() ? status.toInt() : 0;
}

bool HttpClient::lengthAnnounced() const
{
    return m_reply && m_reply->header(QNetworkRequest::ContentLengthHeader).isValid();
}

void HttpClient::takeResponseHeaders()
{
    m_contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
    m_dataSize = lengthAnnounced()
                     ? std::max<qint64>(m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 0)
                     : 0;
}

void HttpClient::deliverAvailableData()
{
    // A handler pumping events may let more data or the end of the reply arrive: the loop that is
    // already running picks both up, so progress() is never emitted inside itself.
    if (m_delivering || !m_reply) {
        return;
    }
    m_delivering = true;
    const QPointer<HttpClient> self(this);
    const quint64 id = m_transferId;

    while (m_reply && m_reply->bytesAvailable() > 0) {
        if (httpStatus() != 200) {
            m_reply->readAll(); // the body of a failure is not kept
            continue;
        }
        if (m_bytesRead == 0) {
            takeResponseHeaders();
        }
        // Refused as soon as the announced length, or what has come without one, tells it is too long.
        const qint64 incoming = lengthAnnounced() ? m_dataSize : m_bytesRead + m_reply->bytesAvailable();
        if (m_maximumSize > 0 && incoming > m_maximumSize) {
            fail(Failure::TooLarge);
            return;
        }
        qint64 room = blockSize;
        if (lengthAnnounced()) {
            room = std::min(room, m_dataSize - m_bytesRead);
        }
        if (room <= 0) {
            m_reply->readAll(); // never more than the server announced
            continue;
        }
        const QByteArray block = m_reply->read(room);
        if (block.isEmpty()) {
            break;
        }
        if (m_file.write(block) != block.size()) {
            fail(Failure::OutputFile);
            return;
        }
        m_bytesRead += block.size();
        emit progress(computeHttpProgress(m_contentType, m_dataSize, m_bytesRead, m_clock.elapsed()));
        if (!self || m_transferId != id) {
            return; // aborted, restarted or deleted from inside the handler
        }
    }

    m_delivering = false;
    if (m_finishPending && m_reply) {
        complete();
    }
}

void HttpClient::complete()
{
    const int status = httpStatus();
    if (status == 0) {
#ifndef QT_NO_SSL
        if (!m_tlsErrors.isEmpty() || m_reply->error() == QNetworkReply::SslHandshakeFailedError) {
            if (m_tlsErrors.isEmpty()) {
                m_tlsErrors = m_reply->errorString();
            }
            fail(Failure::Certificate);
            return;
        }
#endif
        fail(Failure::NoResponse);
        return;
    }
    if (status != 200) {
        fail(Failure::HttpStatus, status);
        return;
    }
    if (m_bytesRead == 0) {
        takeResponseHeaders();
    }
    // With a length, the count of bytes decides; without one, only the transport can tell that the
    // body was cut short (a broken chunked stream, a reset).
    const bool whole =
        lengthAnnounced() ? m_bytesRead == m_dataSize : m_reply->error() == QNetworkReply::NoError;
    if (!whole) {
        fail(Failure::ConnectionLost);
        return;
    }
    succeed();
}

void HttpClient::succeed()
{
    const QString contentType = m_contentType;
    const qint64 size = m_bytesRead;
    endTransfer();
    if (m_file.error() != QFileDevice::NoError) {
        QFile::remove(m_file.fileName());
        emit anyError();
        return;
    }
    emit done(contentType, size);
}

void HttpClient::fail(Failure failure, int status)
{
    const QString details = m_tlsErrors;
    const bool fileWasOpen = m_file.isOpen();
    endTransfer();
    if (fileWasOpen) {
        QFile::remove(m_file.fileName());
    }

    const QPointer<HttpClient> self(this);
    emit anyError();
    if (!self) {
        return;
    }
    switch (failure) {
    case Failure::OutputFile:
        break;
    case Failure::NoResponse:
        emit hostUnreachable();
        break;
    case Failure::Certificate:
        emit certificateError(details);
        break;
    case Failure::HttpStatus:
        emit httpError(status);
        break;
    case Failure::ConnectionLost:
        emit connLost();
        break;
    case Failure::TooLarge:
        emit tooLarge();
        break;
    }
}

void HttpClient::endTransfer()
{
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply.clear();
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater(); // we may be inside one of its signals
    }
    m_file.close();
    m_busy = false;
    m_delivering = false;
    m_finishPending = false;
    ++m_transferId;
}
