// InstallerSignatureCheck: after a download, fetches the installer's minisign signature from the
// installer's address with ".minisig" appended and checks the downloaded file against the publisher's
// key. The file is hashed on a worker thread, so that a large installer never stalls the window.
// Whoever served the file and its signature, only the publisher's key decides: that is what makes
// mirrors, resumed downloads and plain http safe.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QNetworkAccessManager;
class QTemporaryFile;
class QThread;

namespace wrenlift {

class HttpClient;
struct TransferResult;

class InstallerSignatureCheck : public QObject
{
    Q_OBJECT
public:
    enum class Outcome
    {
        Signed,
        BadKey,            // the key given is no minisign public key
        NoSignature,       // the signature could not be fetched; the detail says why
        Malformed,         // what came is no minisign signature (or longer than one can be)
        Legacy,            // a signature of minisign's legacy kind, which is not taken
        WrongKey,          // signed, but with another key
        BadSignature,      // the file is not the one signed
        BadTrustedComment, // the trusted comment was changed
        NoVersion,         // its trusted comment names no version
        VersionMismatch,   // signed for another version than the one offered
        FileNameMismatch,  // signed for a file of another name
        Unreadable,        // the downloaded file could not be read
    };
    Q_ENUM(Outcome)

    struct Result
    {
        Outcome outcome = Outcome::Signed;
        QString signatureUrl;
        QString detail;        // NoSignature: the last transfer's failure, one sentence; Unreadable: why;
                               // FileNameMismatch: the installer's name
        QString signedVersion; // VersionMismatch: the version that the signature vouches for
        QString signedName;    // FileNameMismatch: the file name that it vouches for
    };

    // The manager must outlive every check that this object starts.
    explicit InstallerSignatureCheck(QNetworkAccessManager* manager, QObject* parent = nullptr);
    // Waits for the hashing thread, which a running check has told to stop.
    ~InstallerSignatureCheck() override;

    // The client that fetches the signatures (its agent and timeout are the caller's to set); at most
    // maxSignatureFileBytes are taken.
    HttpClient& client() { return *m_client; }
    // The address of the installer's signature: its own address, without a fragment, plus ".minisig".
    static QString signatureUrl(const QString& installerUrl);

    // Checks `file`, to be named `installerName`, against `publicKey` (the base64 line of a ".pub" file)
    // and the version offered. The
    // signature is looked for beside each of `installerUrls` in turn (the address the file came from,
    // then the primary one), as long as none could be fetched. Returns at once; finished() follows,
    // even for an early failure. Ignored while a check is running.
    void start(const QStringList& installerUrls, const QString& file, const QString& publicKey,
               const QString& offeredVersion, const QString& installerName);
    // Stops a running check without finished(). Does nothing when none is running.
    void abort();
    bool isBusy() const { return m_busy; }

    // The reason for the error page, after "The downloaded installer is not signed by the publisher".
    static QString reasonText(const Result& result, const QString& offeredVersion);

signals:
    void finished(const wrenlift::InstallerSignatureCheck::Result& result);

private:
    struct Hashing;

    void fetchNext();
    void onTransferFinished(const TransferResult& transfer);
    void onSignatureFetched();
    void onHashed();
    Result mismatch() const;
    void finish(Outcome outcome, const QString& detail = QString());
    void finish(const Result& result);
    void finishLater(Outcome outcome, const QString& detail = QString());
    void stopHashing();

    HttpClient* m_client = nullptr;
    std::unique_ptr<QTemporaryFile> m_signatureFile;
    std::shared_ptr<Hashing> m_hashing;
    std::unique_ptr<QThread> m_thread;
    QString m_file;
    QString m_publicKey;
    QString m_offeredVersion;
    QString m_installerName;
    QStringList m_signatureUrls; // still to try
    QString m_signatureUrl;
    QByteArray m_signature;
    quint64 m_checkId = 0; // changes whenever a check starts or ends
    bool m_busy = false;
};

} // namespace wrenlift
