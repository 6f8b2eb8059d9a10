// HttpClient runs on the owner's thread and leaves the socket work to QNetworkAccessManager, so
// every signal is emitted synchronously from the owner's event loop. Handlers do not pump events, so no
// signal is ever emitted inside another; they may abort the transfer or start the next one.
#include "updater/net/HttpClient.h"

#include "common/base/WebAddress.h"
#include "updater/net/FetchableAddress.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QUrl>

#ifndef QT_NO_SSL
#include <QSslError>
#endif

#include <algorithm>
#include <optional>

namespace wrenlift {

namespace {

// A weak ETag promises equal meaning, not equal bytes: it cannot join two parts of one file.
QByteArray strongValidatorOf(const QNetworkReply& reply)
{
    const QByteArray etag = reply.rawHeader("ETag").trimmed();
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return etag;
    return reply.rawHeader("Last-Modified").trimmed();
}

struct ContentRange
{
    qint64 first = -1;
    qint64 last = -1;
    qint64 total = -1; // -1 when the server wrote "*"
};

std::optional<ContentRange> parseContentRange(const QByteArray& header)
{
    static const QRegularExpression form(QStringLiteral(R"(^bytes\s+(\d{1,18})-(\d{1,18})/(\d{1,18}|\*)$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(header.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range;
    range.first = match.captured(1).toLongLong();
    range.last = match.captured(2).toLongLong();
    if (match.captured(3) != QLatin1String("*"))
        range.total = match.captured(3).toLongLong();
    if (range.last < range.first || (range.total >= 0 && range.total <= range.last))
        return std::nullopt;
    return range;
}

TransferResult::Status statusOfNoAnswer(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::RemoteHostClosedError:
        return TransferResult::Status::NoAnswer;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return TransferResult::Status::RedirectRefused;
    case QNetworkReply::ProtocolUnknownError:
        return TransferResult::Status::UnsupportedAddress;
    case QNetworkReply::SslHandshakeFailedError:
        return TransferResult::Status::Certificate;
    case QNetworkReply::ConnectionRefusedError:
        return TransferResult::Status::Refused;
    case QNetworkReply::HostNotFoundError:
        return TransferResult::Status::HostNotFound;
    default:
        return TransferResult::Status::Unreachable;
    }
}

} // namespace

HttpClient::HttpClient(QNetworkAccessManager* manager, QObject* parent) : QObject(parent), m_manager(manager)
{
    qRegisterMetaType<HttpProgress>();
    qRegisterMetaType<TransferResult>();
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &HttpClient::onTimeout);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HttpClient::onDeadline);
    connect(&m_speedWindow, &QTimer::timeout, this, &HttpClient::onSpeedWindow);
}

void HttpClient::setMinimumSpeed(qint64 bytesPerSecond, int windowMs)
{
    m_minimumSpeed = windowMs > 0 ? std::max<qint64>(bytesPerSecond, 0) : 0;
    m_speedWindow.setInterval(std::max(windowMs, 1));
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

void HttpClient::setResume(qint64 offset, const QByteArray& validator)
{
    m_resumeOffset = offset > 0 && !validator.isEmpty() ? offset : 0;
    m_resumeValidator = m_resumeOffset > 0 ? validator : QByteArray();
}

void HttpClient::read()
{
    if (m_busy) {
        return;
    }
    m_busy = true;
    ++m_transferId;
    m_resuming = m_resumeOffset > 0;
    m_startOffset = m_resuming ? m_resumeOffset : 0;
    m_bytesRead = m_startOffset;
    m_dataSize = 0;
    m_lengthKnown = false;
    m_contentType.clear();
    m_tlsErrors.clear();
    m_redirectedTo.clear();
    m_failedUrl.clear();
    m_validator.clear();
    m_headersTaken = false;
    m_finishPending = false;
    m_clock.start();
    if (m_deadlineMs > 0)
        m_deadline.start(m_deadlineMs);
    m_bytesAtWindowStart = m_bytesRead;
    if (m_minimumSpeed > 0)
        m_speedWindow.start();
    const QByteArray resumeValidator = m_resumeValidator;
    m_resumeOffset = 0;
    m_resumeValidator.clear();

    m_file.setFileName(m_outputFileName);
    // Unbuffered: every block is on disk when its progress is reported, and a full disk shows at once.
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (m_resuming) {
        mode |= QIODevice::Append | QIODevice::ExistingOnly;
    } else {
        mode |= m_createNew ? QIODevice::NewOnly : QIODevice::Truncate;
    }
    if (m_outputFileName.isEmpty() || !m_file.open(mode)) {
        startFailed(Failure::OutputFile, m_file.errorString());
        return;
    }
    if (m_resuming && m_file.size() != m_startOffset) {
        m_file.close();
        startFailed(Failure::OutputFile, QStringLiteral("the partial file changed size"));
        return;
    }

    if (!m_manager || !isFetchableAddress(m_url)) {
        startFailed(Failure::UnsupportedAddress, writtenScheme(m_url));
        return;
    }
    m_resumeValidator = resumeValidator;
    startRequest();
}

void HttpClient::startRequest()
{
    QNetworkRequest request(qvx::webUrl(m_url));
    if (!m_agent.isEmpty()) {
        request.setRawHeader("User-Agent", m_agent.toUtf8());
    }
    // The body must arrive as the server counts it: Content-Length is checked against the bytes
    // written, which transparent decompression would break.
    request.setRawHeader("Accept-Encoding", "identity");
    if (m_resuming) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_startOffset) + '-');
        // Only the same version of the file may continue it; a changed one is sent whole.
        request.setRawHeader("If-Range", m_resumeValidator);
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    m_reply = m_manager->get(request);
    // The network is read only as fast as the file is written: what waits in between stays bounded,
    // however fast the server and however slow the disk.
    m_reply->setReadBufferSize(readBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpClient::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpClient::onFinished);
    // Any sign of life from the server, even a redirect or the TLS handshake, restarts the clock.
    const auto alive = [this] {
        if (m_timeoutMs > 0)
            m_idle.start(m_timeoutMs);
    };
    connect(m_reply, &QNetworkReply::metaDataChanged, this, alive);
    connect(m_reply, &QNetworkReply::redirected, this, [this, alive](const QUrl& url) {
        m_redirectedTo = url;
        alive();
    });
    connect(m_reply, &QNetworkReply::encrypted, this, alive);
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
    alive();
}

void HttpClient::abort()
{
    if (!m_busy) {
        return;
    }
    const TransferResult result = resultOf(Failure::Aborted, 0, {});
    endTransfer();
    emit aborted();
    emit finished(result);
}

void HttpClient::startFailed(Failure failure, const QString& details)
{
    // Reported from the event loop so that the caller of read() never sees a signal inside it.
    const quint64 id = m_transferId;
    QTimer::singleShot(0, this, [this, id, failure, details] {
        if (m_busy && m_transferId == id) {
            fail(failure, 0, details);
        }
    });
}

void HttpClient::onReadyRead()
{
    if (m_timeoutMs > 0)
        m_idle.start(m_timeoutMs);
    deliverAvailableData();
}

void HttpClient::onFinished()
{
    m_idle.stop();
    m_finishPending = true;
    deliverAvailableData();
}

void HttpClient::onTimeout()
{
    if (!m_busy || !m_reply || m_finishPending) {
        return;
    }
    fail(Failure::TimedOut, 0, QString::number(m_timeoutMs / 1000.0, 'g', 3));
}

void HttpClient::onDeadline()
{
    if (!m_busy || !m_reply || m_finishPending)
        return;
    fail(Failure::DeadlineExceeded, 0, QString::number(m_deadlineMs / 1000.0, 'g', 3));
}

void HttpClient::onSpeedWindow()
{
    if (!m_busy || !m_reply || m_finishPending)
        return;
    const qint64 windowMs = m_speedWindow.interval();
    if ((m_bytesRead - m_bytesAtWindowStart) * 1000 < m_minimumSpeed * windowMs) {
        fail(Failure::Stalled, 0,
             QStringLiteral("%1 %2").arg(m_minimumSpeed).arg(QString::number(windowMs / 1000.0, 'g', 3)));
        return;
    }
    m_bytesAtWindowStart = m_bytesRead;
}

int HttpClient::httpStatus() const
{
    const QVariant status =
        m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    return status.isValid() ? status.toInt() : 0;
}

bool HttpClient::takeResponseHeaders()
{
    m_headersTaken = true;
    const int status = httpStatus();
    m_contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
    m_validator = strongValidatorOf(*m_reply);

    if (m_resuming) {
        if (status == 206) {
            return acceptRange();
        }
        if (status == 416) {
            restartFromZero(); // the partial file is longer than the resource now
            return false;
        }
        if (status == 200) {
            // The server sends the whole file (it ignores ranges, or the file changed): start over.
            if (!m_file.resize(0)) {
                fail(Failure::OutputFile, 0, m_file.errorString());
                return false;
            }
            m_resuming = false;
            m_startOffset = 0;
            m_bytesRead = 0;
            m_bytesAtWindowStart = 0;
        }
    }
    if (status != 200) {
        return true; // the body is not kept; complete() reports the status
    }

    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        fail(Failure::Encoding, 0, QString::fromLatin1(encoding.left(64)));
        return false;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    m_lengthKnown = length.isValid();
    m_dataSize = m_lengthKnown ? std::max<qint64>(length.toLongLong(), 0) : 0;
    if (length.isValid() && m_limitAnnounced && m_maximumSize > 0 && m_dataSize > m_maximumSize) {
        fail(Failure::TooLarge);
        return false;
    }
    return !length.isValid() || hasRoomForTheRest();
}

bool HttpClient::hasRoomForTheRest()
{
    if (!m_checkFreeSpace)
        return true;
    const QStorageInfo volume(QFileInfo(m_file.fileName()).absolutePath());
    const qint64 needed = m_dataSize - m_bytesRead;
    if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < needed) {
        fail(Failure::NoSpace, 0, QStringLiteral("%1 %2").arg(needed).arg(volume.bytesAvailable()));
        return false;
    }
    return true;
}

bool HttpClient::acceptRange()
{
    const auto range = parseContentRange(m_reply->rawHeader("Content-Range"));
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const bool lengthFits =
        !range || !length.isValid() || length.toLongLong() == range->last - range->first + 1;
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    const bool plain = encoding.isEmpty() || encoding == "identity";
    // Only the very bytes asked for, of the very same file, may be joined to what is on disk.
    if (!range || range->first != m_startOffset || !lengthFits || !plain || m_validator.isEmpty() ||
        m_validator != m_resumeValidator) {
        restartFromZero();
        return false;
    }
    m_lengthKnown = range->total >= 0 || length.isValid();
    m_dataSize = range->total >= 0 ? range->total : m_startOffset + (range->last - range->first + 1);
    if (m_limitAnnounced && m_maximumSize > 0 && m_dataSize > m_maximumSize) {
        fail(Failure::TooLarge);
        return false;
    }
    return !m_lengthKnown || hasRoomForTheRest();
}

void HttpClient::restartFromZero()
{
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply.clear();
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    ++m_transferId;
    m_resuming = false;
    m_startOffset = 0;
    m_bytesRead = 0;
    m_dataSize = 0;
    m_lengthKnown = false;
    m_headersTaken = false;
    m_finishPending = false;
    m_validator.clear();
    m_bytesAtWindowStart = 0;
    if (!m_file.resize(0)) {
        fail(Failure::OutputFile, 0, m_file.errorString());
        return;
    }
    m_clock.start();
    startRequest();
}

void HttpClient::deliverAvailableData()
{
    if (!m_reply) {
        return;
    }

    if (!m_headersTaken && httpStatus() != 0 && (m_reply->bytesAvailable() > 0 || m_finishPending)) {
        if (!takeResponseHeaders()) {
            return; // failed, or started over with a new request
        }
    }

    const bool wanted = httpStatus() == 200 || (httpStatus() == 206 && m_resuming);
    // A handler that aborts the transfer clears m_reply, one that starts the next sets a new reply with
    // nothing received yet: either ends this loop.
    while (m_reply && m_reply->bytesAvailable() > 0) {
        if (!wanted) {
            m_reply->readAll(); // the body of a failure is not kept
            continue;
        }
        // Refused as soon as what has come without a length tells it is too long.
        const bool known = m_lengthKnown;
        if (!known && m_maximumSize > 0 && m_bytesRead + m_reply->bytesAvailable() > m_maximumSize) {
            fail(Failure::TooLarge);
            return;
        }
        qint64 room = blockSize;
        if (known) {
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
        if (!writeWhole(block)) {
            fail(Failure::OutputFile, 0, m_file.errorString());
            return;
        }
        m_bytesRead += block.size();
        emit progress(
            computeHttpProgress(m_contentType, m_dataSize, m_bytesRead, m_clock.elapsed(), m_startOffset));
    }

    if (m_finishPending && m_reply) {
        complete();
    }
}

// A write that stops short (the disk filled up part way) is taken up again, so that the system's reason
// for the rest ("No space left on device") is what the failure tells.
bool HttpClient::writeWhole(const QByteArray& block)
{
    qint64 written = 0;
    while (written < block.size()) {
        const qint64 now = m_file.write(block.constData() + written, block.size() - written);
        if (now <= 0)
            return false;
        written += now;
    }
    return true;
}

void HttpClient::complete()
{
    const int status = httpStatus();
    if (status == 0) {
        // Failed where a redirect led: that address is the one to name.
        if (!m_redirectedTo.isEmpty())
            m_failedUrl = m_redirectedTo.toString();
#ifndef QT_NO_SSL
        if (!m_tlsErrors.isEmpty() || m_reply->error() == QNetworkReply::SslHandshakeFailedError) {
            if (m_tlsErrors.isEmpty()) {
                m_tlsErrors = m_reply->errorString();
            }
            fail(Failure::Certificate, 0, m_tlsErrors);
            return;
        }
#endif
        fail(statusOfNoAnswer(m_reply->error()), 0, m_reply->errorString());
        return;
    }
    if (!m_headersTaken && !takeResponseHeaders()) {
        return;
    }
    if (status >= 300 && status < 400) {
        failRedirect(status);
        return;
    }
    if (status != 200 && !(status == 206 && m_resuming)) {
        fail(Failure::HttpStatus, status);
        return;
    }
    // With a length, the count of bytes decides; without one, only the transport can tell that the
    // body was cut short (a broken chunked stream, a reset).
    const bool whole = m_lengthKnown ? m_bytesRead == m_dataSize : m_reply->error() == QNetworkReply::NoError;
    if (!whole) {
        fail(Failure::ConnectionLost, 0, m_reply->errorString());
        return;
    }
    succeed();
}

// A redirect that was not followed to its end: refused by the rules (a loop, too many, https to http),
// or followed to an address that failed, which the result then names with its own reason.
void HttpClient::failRedirect(int status)
{
    const QString location = QString::fromLatin1(m_reply->rawHeader("Location").left(2048));
    const QUrl target =
        !location.isEmpty() ? m_reply->url().resolved(QUrl(location, QUrl::TolerantMode)) : m_redirectedTo;
    const QString scheme = target.scheme().toLower();
    if (!scheme.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        m_failedUrl = target.toString();
        fail(Failure::UnsupportedAddress, 0, scheme);
        return;
    }
    const QNetworkReply::NetworkError error = m_reply->error();
    if (error == QNetworkReply::NoError || error == QNetworkReply::TooManyRedirectsError ||
        error == QNetworkReply::InsecureRedirectError || target.isEmpty()) {
        fail(Failure::RedirectRefused, status, location);
        return;
    }
    m_failedUrl = target.toString();
#ifndef QT_NO_SSL
    if (!m_tlsErrors.isEmpty() || error == QNetworkReply::SslHandshakeFailedError) {
        fail(Failure::Certificate, 0, m_tlsErrors.isEmpty() ? m_reply->errorString() : m_tlsErrors);
        return;
    }
#endif
    fail(statusOfNoAnswer(error), 0, m_reply->errorString());
}

TransferResult HttpClient::resultOf(Failure failure, int status, const QString& details) const
{
    TransferResult result;
    result.status = failure;
    result.httpCode = status;
    result.url = m_failedUrl.isEmpty() ? m_url : m_failedUrl;
    result.details = details;
    result.size = m_bytesRead;
    result.resumed = m_resuming && m_startOffset > 0;
    return result;
}

void HttpClient::succeed()
{
    const QString contentType = m_contentType;
    const qint64 size = m_bytesRead;
    TransferResult result = resultOf(Failure::Done, 200, {});
    endTransfer();
    if (m_file.error() != QFileDevice::NoError) {
        result.status = Failure::OutputFile;
        result.details = m_file.errorString();
        QFile::remove(m_file.fileName());
        emit anyError();
        emit finished(result);
        return;
    }
    emit done(contentType, size);
    emit finished(result);
}

void HttpClient::fail(Failure failure, int status, const QString& details)
{
    const TransferResult result = resultOf(failure, status, details);
    const bool fileWasOpen = m_file.isOpen();
    const bool interrupted = (failure == Failure::ConnectionLost || failure == Failure::TimedOut ||
                              failure == Failure::DeadlineExceeded || failure == Failure::Stalled) &&
                             m_bytesRead > 0;
    endTransfer();
    if (fileWasOpen && !(m_keepPartial && interrupted)) {
        QFile::remove(m_file.fileName());
    }

    emit anyError();
    switch (failure) {
    case Failure::Done:
    case Failure::Aborted:
    case Failure::OutputFile:
    case Failure::NoSpace:
    case Failure::TimedOut:
    case Failure::DeadlineExceeded:
    case Failure::Stalled:
    case Failure::Encoding:
    case Failure::WebPage:
        break;
    case Failure::Unreachable:
    case Failure::Refused:
    case Failure::HostNotFound:
    case Failure::NoAnswer:
    case Failure::UnsupportedAddress:
        emit hostUnreachable();
        break;
    case Failure::Certificate:
        emit certificateError(details);
        break;
    case Failure::HttpStatus:
    case Failure::RedirectRefused:
        if (status != 0) {
            emit httpError(status);
        } else {
            emit hostUnreachable();
        }
        break;
    case Failure::ConnectionLost:
        emit connLost();
        break;
    case Failure::TooLarge:
        emit tooLarge();
        break;
    }
    emit finished(result);
}

void HttpClient::endTransfer()
{
    m_idle.stop();
    m_deadline.stop();
    m_speedWindow.stop();
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply.clear();
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater(); // we may be inside one of its signals
    }
    m_file.close();
    m_busy = false;
    m_finishPending = false;
    ++m_transferId;
}

} // namespace wrenlift
