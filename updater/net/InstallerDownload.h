// InstallerDownload: brings an installer into the store folder without ever destroying a file there.
// The transfer goes to a partial file that only this run may use (a lock beside it keeps a second
// updater out), is resumed from an earlier partial file of the same address when the server allows,
// falls back to the mirror addresses in order, and only a complete, verified file gets its final name,
// by one rename that never replaces anything.
#pragma once

#include "updater/net/HttpClient.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QLockFile;
class QNetworkAccessManager;

namespace wrenlift {

struct DownloadRequest
{
    QStringList urls;    // the primary address first, then the mirrors; http, https or without a scheme
    QString storeFolder; // ends with a separator, or "" for the current folder
    QString fileName;    // a plain file name
    qint64 sizeHint = 0; // what the update information says the file has, 0 when it says nothing
};

struct DownloadResult
{
    enum class Status
    {
        Done,
        Aborted,
        StoreFolder, // the folder cannot be made or written (details: the system's reason)
        Busy,        // another download of this file into this folder is running
        Transfer,    // no address delivered the file (attempts: why each failed)
        Rejected,    // the verification refused the file (details: its reason)
        Rename,      // complete, but it could not get its final name (details: the system's reason)
    };
    Status status = Status::Done;
    QString folder;
    QString file; // Done: the installer's path; otherwise the partial file
    QString details;
    QList<TransferResult> attempts; // one per address tried, in order
};

class InstallerDownload : public QObject
{
    Q_OBJECT
public:
    explicit InstallerDownload(QNetworkAccessManager* manager, QObject* parent = nullptr);
    ~InstallerDownload() override;

    InstallerDownload(const InstallerDownload&) = delete;
    InstallerDownload& operator=(const InstallerDownload&) = delete;

    // The client that makes every transfer of the download (its agent, timeout and object name are
    // the caller's to set).
    HttpClient& client() { return *m_client; }

    // The last step before the file gets its name: the transfer is complete and the file is no web
    // page. A verifier looks at `file` (the partial file, closed) that came from `url` and calls
    // `answer` once, at once or later, with "" to accept it or with the reason to refuse it; a refused
    // file is deleted and the download ends Rejected. Without a verifier every file is accepted.
    using VerificationAnswer = std::function<void(const QString& refusal)>;
    using Verifier = std::function<void(const QString& file, const QString& url, VerificationAnswer answer)>;
    void setVerifier(Verifier verifier) { m_verifier = std::move(verifier); }

    // Starts and returns at once; the outcome comes as finished(), never inside this call.
    void start(const DownloadRequest& request);
    // Stops a running download: the partial file stays for the next run to resume when the server gave
    // a validator (else it is removed), finished() reports Aborted before this returns. Nothing happens
    // when no download runs.
    void abort();
    bool isBusy() const { return m_busy; }

    QString partialFile() const;
    // The partial file's name for an installer's: its name with ".wl!" after it, cut and marked with a
    // hash of the whole name when the names made from it (".lock", ".resume" after it) would not fit
    // the file systems' limit of 255 bytes.
    static QString partialName(const QString& fileName);
    static constexpr qsizetype maxPartialNameBytes = 255 - 7; // ".resume" is the longest addition
    // Whether the partial file of the download that ended last stays for the next run to resume.
    bool keptForResuming() const;
    QString currentUrl() const;

    // Largest file taken when the server announces no length and the update information no size.
    static constexpr qint64 fixedSizeBound = qint64(2) * 1024 * 1024 * 1024;
    // Without an announced length but with a size from the update information, the bound is twice that
    // and this much more. A server that announces its length is held to it, and to the free space.
    static constexpr qint64 sizeHintMargin = qint64(64) * 1024 * 1024;
    static qint64 sizeBoundFor(qint64 sizeHint);

    // The name a finished file gets when `name` is taken by a different file: "setup (1).exe", ...
    static QString alternativeName(const QString& name, int number);

signals:
    // A new address is being tried: `index` 0 is the primary one.
    void attemptStarted(const QString& url, int index);
    void progress(const wrenlift::HttpProgress& progress);
    // Once per start(), after which the download is idle again.
    void finished(const wrenlift::DownloadResult& result);

private:
    void nextAttempt();
    void onProgress(const HttpProgress& figures);
    void onTransferFinished(const TransferResult& result);
    void verify();
    void onVerified(quint64 generation, const QString& refusal);
    void finalise();
    void finish(DownloadResult::Status status, const QString& details = {}, const QString& file = {});
    void finishLater(DownloadResult::Status status, const QString& details);
    void removePartial();
    QString resumeFile() const;
    void saveResumeInfo(const QByteArray& validator);

    HttpClient* m_client = nullptr;
    Verifier m_verifier;
    DownloadRequest m_request;
    std::unique_ptr<QLockFile> m_lock;
    QList<TransferResult> m_attempts;
    QByteArray m_savedValidator; // what the resume file beside the partial file holds
    QString m_lastContentType;
    int m_index = -1;
    quint64 m_generation = 0; // changes with every start and end, so late answers are recognised
    bool m_busy = false;
    bool m_verifying = false;
};

} // namespace wrenlift

Q_DECLARE_METATYPE(wrenlift::DownloadResult)
