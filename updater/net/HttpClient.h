// HttpClient: fetches one URL at a time into a file, reporting progress per block and each outcome
// as a signal on the thread that owns it (the GUI thread).
//
// Proxies: the client uses whatever proxy set-up its QNetworkAccessManager has. To honour the
// system's proxy settings, the program calls QNetworkProxyFactory::setUseSystemConfiguration(true)
// once in main(), before the first request.
#pragma once

#include "updater/net/HttpProgress.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace wrenlift {

// How one transfer ended, with what the user needs to know about it. Every transfer ends in exactly one.
struct TransferResult
{
    enum class Status
    {
        Done,
        Aborted,
        OutputFile,         // the file could not be created or written (details: the system's reason)
        NoSpace,            // the announced length does not fit into the folder's free space
        Unreachable,        // no connection: network down, no route (details: the system's words)
        Refused,            // the server's computer refused the connection (no program at that port)
        HostNotFound,       // no such host name
        NoAnswer,           // connected, but the server closed without any HTTP answer
        UnsupportedAddress, // not an http or https address
        Certificate,        // TLS could not be established or verified
        HttpStatus,         // a final status other than 200 (or 206 when resuming)
        RedirectRefused,    // a redirect that may not be followed (to a weaker scheme) or too many
        ConnectionLost,     // 200, but the body ended early
        TimedOut,           // connecting, or a stretch without any data, took longer than the timeout
        DeadlineExceeded,   // the whole transfer took longer than its deadline (details: the seconds)
        Stalled,            // data came slower than the minimum speed (details: bytes a second, seconds)
        TooLarge,           // longer than the maximum size
        Encoding,           // the body came compressed or otherwise encoded
        WebPage,            // complete, but a web page rather than the file (told by the caller)
    };
    Status status = Status::Done;
    int httpCode = 0;
    QString url;     // the address requested, or the one a redirect led to when that one failed
    QString details; // the system's or the server's words, when there are any
    qint64 size = 0; // bytes in the file at the end
    bool resumed = false;

    bool ok() const { return status == Status::Done; }
};

class HttpClient : public QObject
{
    Q_OBJECT
public:
    // The manager must outlive every transfer that the client starts.
    explicit HttpClient(QNetworkAccessManager* manager, QObject* parent = nullptr);
    // A running transfer is dropped without any signal; its file is closed and left.
    ~HttpClient() override;

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Without "://" the address is taken as http. Only http and https are fetched.
    void setUrl(const QString& url);
    QString url() const { return m_url; }
    // The file receives the body; it is created, or truncated when it exists already.
    void setOutputFileName(const QString& path);
    QString outputFileName() const { return m_outputFileName; }
    // When set, the file must not exist yet, not even as a link: anything found at its name fails the
    // transfer with anyError() alone and is left untouched.
    void setCreateNew(bool createNew) { m_createNew = createNew; }
    // Sent as the User-Agent header.
    void setAgent(const QString& agent);
    QString agent() const { return m_agent; }
    // Largest body accepted, 0 for no limit. A longer body, announced or received, fails the transfer
    // with anyError() and tooLarge() before the file outgrows the limit.
    void setMaximumSize(qint64 bytes) { m_maximumSize = bytes; }
    qint64 maximumSize() const { return m_maximumSize; }
    // Whether the maximum also refuses an announced length at once (so by default); when not, it bounds
    // only bodies that come without a length.
    void setLimitAnnouncedLength(bool limit) { m_limitAnnounced = limit; }
    // Connecting, and every stretch without data, may take this long before the transfer fails with
    // TimedOut. Tests shorten it; 0 waits for ever.
    void setInactivityTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int inactivityTimeout() const { return m_timeoutMs; }
    // The whole transfer, from read() to its last byte, may take this long before it fails with
    // DeadlineExceeded: a server that trickles a small file cannot hold it for ever. 0: no deadline.
    void setTotalDeadline(int milliseconds) { m_deadlineMs = milliseconds; }
    // Less than `bytesPerSecond` on average over a window of `windowMs` (each window from the start of
    // the transfer) fails it with Stalled: a large file may take long, but not crawl. 0: no minimum.
    void setMinimumSpeed(qint64 bytesPerSecond, int windowMs);
    // When the server announces a length, the transfer fails with NoSpace before writing anything if
    // the output file's folder has less room than that.
    void setCheckFreeSpace(bool check) { m_checkFreeSpace = check; }
    // A transfer that times out, stalls or loses its connection after writing something keeps it, so
    // that it can be resumed; other failures still delete the file.
    void setKeepPartialOnInterruption(bool keep) { m_keepPartial = keep; }
    // Resumes into the existing output file from its `offset` bytes, asking for the rest with a range
    // request that is honoured only while the resource still carries `validator` (its ETag, or else its
    // Last-Modified date). The file is kept only when the server answers 206 with exactly that range
    // and validator; any other answer starts the file over. Cleared by every read().
    void setResume(qint64 offset, const QByteArray& validator);
    // The response's ETag, or else its Last-Modified date; empty until headers arrive or without either.
    QByteArray validator() const { return m_validator; }

    // Starts the transfer and returns at once; every outcome, even an early one, comes later as a
    // signal. Ignored while a transfer is running.
    void read();
    // Stops a running transfer and emits aborted() before returning; the file is closed and left.
    // Does nothing when no transfer is running.
    void abort();
    bool isBusy() const { return m_busy; }

    // Redirects followed per transfer before it fails with the last redirect's status.
    static constexpr int maxRedirects = 10;
    // Largest block written to the file between two progress signals.
    static constexpr qint64 blockSize = 4096;
    // Most data received and not yet written that a transfer holds.
    static constexpr qint64 readBufferBytes = 1024 * 1024;
    // Connecting and every stretch without data are bounded by this unless set otherwise.
    static constexpr int defaultInactivityTimeoutMs = 30000;

    // Every signal comes from the owner's event loop. Handlers do not process pending events; they may
    // abort() the transfer or start the next, and delete the client only with deleteLater().
signals:
    void progress(const wrenlift::HttpProgress& p);
    void done(const QString& contentType, qint64 fileSize);
    void anyError();
    void hostUnreachable();
    void certificateError(const QString& details);
    void httpError(int code);
    void connLost();
    void tooLarge();
    void aborted();
    // After the signals above, once per transfer: how it ended.
    void finished(const wrenlift::TransferResult& result);

private:
    using Failure = TransferResult::Status;

    void startRequest();
    void startFailed(Failure failure, const QString& details = {});
    void onReadyRead();
    void onFinished();
    void onTimeout();
    void onDeadline();
    void onSpeedWindow();
    bool takeResponseHeaders();
    bool acceptRange();
    bool hasRoomForTheRest(); // fails the transfer with NoSpace when not
    void restartFromZero();
    void deliverAvailableData();
    bool writeWhole(const QByteArray& block);
    void complete();
    void failRedirect(int status);
    void succeed();
    void fail(Failure failure, int status = 0, const QString& details = {});
    void endTransfer();
    int httpStatus() const;
    TransferResult resultOf(Failure failure, int status, const QString& details) const;

    QPointer<QNetworkAccessManager> m_manager;
    QString m_url;
    QString m_outputFileName;
    QString m_agent;
    qint64 m_maximumSize = 0;
    bool m_createNew = false;
    bool m_limitAnnounced = true;
    int m_timeoutMs = defaultInactivityTimeoutMs;
    bool m_checkFreeSpace = false;
    bool m_keepPartial = false;
    qint64 m_resumeOffset = 0;
    QByteArray m_resumeValidator;
    bool m_resuming = false; // this request asks for a range
    bool m_headersTaken = false;
    bool m_lengthKnown = false; // the server told the whole length (Content-Length or Content-Range)
    QByteArray m_validator;
    QTimer m_idle;
    int m_deadlineMs = 0;
    QTimer m_deadline;
    qint64 m_minimumSpeed = 0;
    QTimer m_speedWindow;
    qint64 m_bytesAtWindowStart = 0;
    qint64 m_startOffset = 0; // bytes already in the file when this transfer began

    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    QElapsedTimer m_clock;
    QString m_contentType;
    QString m_tlsErrors;
    QUrl m_redirectedTo; // the last address a redirect led to
    QString m_failedUrl; // where the transfer failed, when not at m_url
    qint64 m_dataSize = 0;
    qint64 m_bytesRead = 0;
    quint64 m_transferId = 0; // changes whenever a transfer starts or ends: a deferred failure of an
                              // earlier start is not reported into a later transfer
    bool m_busy = false;
    bool m_finishPending = false; // the reply finished; outcome reported once its data is written
};

} // namespace wrenlift

Q_DECLARE_METATYPE(wrenlift::TransferResult)
