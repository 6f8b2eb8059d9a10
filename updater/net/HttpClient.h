// HttpClient: fetches one URL at a time into a file, reporting progress per block and each outcome
// as a signal on the thread that owns it (the GUI thread).
//
// Proxies: the client uses whatever proxy set-up its QNetworkAccessManager has. To honour the
// system's proxy settings, the program calls QNetworkProxyFactory::setUseSystemConfiguration(true)
// once in main(), before the first request.
#pragma once

#include "HttpProgress.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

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

signals:
    void progress(const HttpProgress& p);
    void done(const QString& contentType, qint64 fileSize);
    void anyError();
    void hostUnreachable();
    void certificateError(const QString& details);
    void httpError(int code);
    void connLost();
    void tooLarge();
    void aborted();

private:
    enum class Failure
    {
        OutputFile,     // file could not be created or written: anyError() alone
        NoResponse,     // no HTTP status at all
        Certificate,    // TLS could not be established or verified
        HttpStatus,     // a final status other than 200
        ConnectionLost, // 200, but the body ended early
        TooLarge,       // 200, but the body is longer than the maximum size
    };

    void startFailed(Failure failure);
    void onReadyRead();
    void onFinished();
    void takeResponseHeaders();
    void deliverAvailableData();
    void complete();
    void succeed();
    void fail(Failure failure, int status = 0);
    void endTransfer();
    int httpStatus() const;
    bool lengthAnnounced() const;

    QPointer<QNetworkAccessManager> m_manager;
    QString m_url;
    QString m_outputFileName;
    QString m_agent;
    qint64 m_maximumSize = 0;
    bool m_createNew = false;

    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    QElapsedTimer m_clock;
    QString m_contentType;
    QString m_tlsErrors;
    qint64 m_dataSize = 0;
    qint64 m_bytesRead = 0;
    quint64 m_transferId = 0; // changes whenever a transfer starts or ends
    bool m_busy = false;
    bool m_delivering = false;    // inside a progress() emission
    bool m_finishPending = false; // the reply finished; outcome reported once its data is written
};
