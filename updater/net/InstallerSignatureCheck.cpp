/*
 * Fetches a detached minisign signature for a downloaded installer and checks the installer
 * against it without hashing on the window's thread. start() checks the key, builds a list of
 * signature addresses with duplicates removed and calls fetchNext(), which downloads one address
 * into a temporary file. onTransferFinished() either moves on to the next address after a failed
 * fetch or passes the fetched bytes to onSignatureFetched(). That method parses the signature and
 * starts a QThread that hashes the installer into a shared Hashing record, and onHashed() maps the
 * verifier's verdict to an Outcome. Each ending goes through finish(), which changes m_checkId,
 * and queued callbacks compare the id they captured so that leftovers from an ended or aborted
 * check do nothing.
 */
#include "updater/net/InstallerSignatureCheck.h"

#include "common/base/WebAddress.h"
#include "updater/core/VersionCompare.h"
#include "updater/net/HttpClient.h"
#include "updater/net/TransferText.h"
#include "updater/signing/MinisignVerifier.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QThread>
#include <atomic>

namespace wrenlift {

// Shared between the window's thread and the hashing thread; the result is read only once the thread
// has finished.
struct InstallerSignatureCheck::Hashing
{
    QString path;
    // Set by stopHashing() on the window's thread and polled by the worker before each block, so
    // it is atomic while both threads use it.
    std::atomic<bool> cancel{false};
    // True only once the whole file was read and hash holds its digest. It stays false with error
    // set on a failure, and false with error empty after a cancel.
    bool read = false;
    QString error; // why the file could not be read, in the system's words
    FileHash hash{};
};

namespace {

// One mebibyte per read, so memory stays flat however large the installer is, and a cancel is seen
// after at most one more block.
constexpr qint64 hashBlockSize = 1 << 20;

// Views the bytes without copying, for the parsing and checking functions that take
// std::string_view. The view is valid only while the QByteArray lives and is unchanged.
std::string_view viewOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

// The client is a child of this object, so Qt deletes it with the check. Its maximum size caps any
// reply at maxSignatureFileBytes.
InstallerSignatureCheck::InstallerSignatureCheck(QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent), m_client(new HttpClient(manager, this))
{
    m_client->setObjectName(QStringLiteral("HTTPSignature"));
    m_client->setMaximumSize(static_cast<qint64>(maxSignatureFileBytes));
    connect(m_client, &HttpClient::finished, this, &InstallerSignatureCheck::onTransferFinished);
}

// stopHashing() only raises the cancel flag. Waiting afterwards lets the worker leave its loop
// before the QThread is destroyed, because destroying a running QThread is not allowed.
InstallerSignatureCheck::~InstallerSignatureCheck()
{
    stopHashing();
    if (m_thread)
        m_thread->wait();
}

QString InstallerSignatureCheck::signatureUrl(const QString& installerUrl)
{
    // A fragment never reaches the server; the signature's address must.
    return installerUrl.section(QLatin1Char('#'), 0, 0) + QStringLiteral(".minisig");
}

void InstallerSignatureCheck::start(const QStringList& installerUrls, const QString& file,
                                    const QString& publicKey, const QString& offeredVersion,
                                    const QString& installerName)
{
    // A second start() while busy is dropped silently, and no finished() is emitted for it.
    if (m_busy)
        return;
    m_busy = true;
    // A new id comes first, so callbacks still queued from an earlier check no longer match.
    ++m_checkId;
    m_file = file;
    m_publicKey = publicKey;
    m_offeredVersion = offeredVersion;
    m_installerName = installerName;
    m_signatureUrls.clear();
    // Duplicates are found in the form that will actually be fetched, and the first occurrence
    // keeps its place in the order given.
    for (const QString& installerUrl : installerUrls) {
        // Shown to the user as it was requested: an address without a scheme is fetched over http.
        const QString url = qvx::withAssumedScheme(signatureUrl(installerUrl));
        if (!m_signatureUrls.contains(url))
            m_signatureUrls << url;
    }
    // Set before the early failures too, so their Result names the first address. value(0) gives
    // an empty string when the list is empty.
    m_signatureUrl = m_signatureUrls.value(0);

    // The key is checked before any network traffic. finishLater() defers finished() to the event
    // loop, so start() returns before it is emitted.
    if (!parsePublicKey(m_publicKey.toStdString())) {
        finishLater(Outcome::BadKey);
        return;
    }
    if (m_signatureUrls.isEmpty()) {
        finishLater(Outcome::NoSignature, tr("No address is known."));
        return;
    }
    fetchNext();
}

void InstallerSignatureCheck::fetchNext()
{
    // Each call consumes one address. Both callers check first that the list is not empty, since
    // takeFirst() needs at least one entry.
    m_signatureUrl = m_signatureUrls.takeFirst();
    m_signature.clear();
    // The name is taken exclusively in the temporary folder and given back when the check ends.
    m_signatureFile =
        std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/wrenlift-XXXXXX.minisig"));
    // Opening creates the file under a unique name. It is closed at once so the client can write
    // to that name, while the QTemporaryFile object keeps it reserved and removes it when reset.
    if (!m_signatureFile->open()) {
        // This ends the check with NoSignature instead of trying the next address.
        finishLater(Outcome::NoSignature,
                    tr("It could not be stored in the temporary folder %1: %2.")
                        .arg(QDir::toNativeSeparators(QDir::tempPath()), m_signatureFile->errorString()));
        return;
    }
    m_signatureFile->close();
    m_client->setUrl(m_signatureUrl);
    m_client->setOutputFileName(m_signatureFile->fileName());
    m_client->read();
}

// Clearing m_busy and changing the id together make every pending queued call and the thread's
// finished handler return without acting, so no finished() follows. The worker is told to stop but
// not waited for; the next onSignatureFetched() or the destructor waits for it.
void InstallerSignatureCheck::abort()
{
    if (!m_busy)
        return;
    m_busy = false;
    ++m_checkId;
    m_client->abort();
    stopHashing();
    m_signatureFile.reset();
}

void InstallerSignatureCheck::onTransferFinished(const TransferResult& transfer)
{
    // A transfer that ended as Aborted, or one arriving when no check runs, is dropped without
    // finished().
    if (!m_busy || transfer.status == TransferResult::Status::Aborted)
        return;
    if (transfer.ok()) {
        onSignatureFetched();
        return;
    }
    if (transfer.status == TransferResult::Status::TooLarge) {
        finish(Outcome::Malformed); // longer than any signature
        return;
    }
    // Only a signature that could not be fetched is looked for elsewhere; whatever came decides. The
    // next transfer starts once this one has fully ended.
    const QString failure = transferFailureText(transfer);
    const quint64 id = m_checkId;
    // The captured id makes this queued call do nothing if the check was aborted, or aborted and
    // restarted, before it runs.
    QMetaObject::invokeMethod(
        this,
        [this, id, failure] {
            if (!m_busy || id != m_checkId)
                return;
            if (m_signatureUrls.isEmpty())
                finish(Outcome::NoSignature, failure);
            else
                fetchNext();
        },
        Qt::QueuedConnection);
}

void InstallerSignatureCheck::onSignatureFetched()
{
    // Read back through a new QFile by name, because the client wrote to the name and not through
    // the closed temporary-file object.
    QFile file(m_signatureFile->fileName());
    if (!file.open(QIODevice::ReadOnly)) {
        finish(Outcome::NoSignature,
               tr("It could not be read back from the temporary folder: %1.").arg(file.errorString()));
        return;
    }
    // Asks for one byte past the limit, so a file over the limit is not silently cut down to
    // exactly the limit.
    m_signature = file.read(static_cast<qint64>(maxSignatureFileBytes) + 1);
    file.close();
    // The temporary file is deleted as soon as its bytes are in memory.
    m_signatureFile.reset();
    const std::optional<MinisignSignature> signature = parseSignature(viewOf(m_signature));
    if (!signature) {
        // A signature that does not parse is still told apart as the legacy kind, so reasonText()
        // can tell the publisher to sign again.
        finish(isLegacySignature(viewOf(m_signature)) ? Outcome::Legacy : Outcome::Malformed);
        return;
    }

    // Only one QThread object is kept, and the reset() below would destroy a still running one, so
    // the old worker must end first.
    if (m_thread)
        m_thread->wait(); // the thread of an aborted check, told to stop
    // Each check gets a fresh record shared with the worker. After abort() drops m_hashing, the
    // worker still holds its own reference and writes into that record only.
    m_hashing = std::make_shared<Hashing>();
    m_hashing->path = m_file;
    // Runs on the worker. It leaves read false with error set on an open or read failure, or with
    // error empty when cancelled.
    m_thread.reset(QThread::create([hashing = m_hashing] {
        QFile installer(hashing->path);
        if (!installer.open(QIODevice::ReadOnly)) {
            hashing->error = installer.errorString();
            return;
        }
        FileHasher hasher;
        QByteArray block(hashBlockSize, Qt::Uninitialized);
        while (!hashing->cancel) {
            const qint64 got = installer.read(block.data(), block.size());
            if (got < 0) {
                hashing->error = installer.errorString();
                return;
            }
            // A read of zero bytes is end of file. Only then is the digest taken and read set, so
            // a cancelled hash never counts as done.
            if (got == 0) {
                hashing->hash = hasher.finish();
                hashing->read = true;
                return;
            }
            hasher.update(block.constData(), static_cast<std::size_t>(got));
        }
    }));
    // finished is emitted on the worker thread and delivered to this object's thread. The captured
    // id makes a worker from an aborted check end silently.
    const quint64 id = m_checkId;
    connect(m_thread.get(), &QThread::finished, this, [this, id] {
        if (m_busy && id == m_checkId)
            onHashed();
    });
    m_thread->start();
}

void InstallerSignatureCheck::onHashed()
{
    // Moving the pointer out leaves m_hashing empty, so a later stopHashing() does not touch a
    // finished record.
    const std::shared_ptr<Hashing> hashing = std::move(m_hashing);
    if (!hashing->read) {
        finish(Outcome::Unreadable, hashing->error);
        return;
    }
    // Parsed again rather than stored. start() already refused a key that does not parse, so *key
    // is set.
    const auto key = parsePublicKey(m_publicKey.toStdString());
    const std::string version = m_offeredVersion.toStdString();
    const std::string name = m_installerName.toStdString();
    // The verdict is reached from the digest, the signature bytes and the offered version and
    // installer name, which are matched against the trusted comment.
    switch (checkSignature(*key, viewOf(m_signature), hashing->hash, {version, name})) {
    case SignatureVerdict::Good:
        finish(Outcome::Signed);
        return;
    case SignatureVerdict::Malformed:
        finish(Outcome::Malformed);
        return;
    case SignatureVerdict::Legacy:
        finish(Outcome::Legacy);
        return;
    case SignatureVerdict::WrongKey:
        finish(Outcome::WrongKey);
        return;
    case SignatureVerdict::BadSignature:
        finish(Outcome::BadSignature);
        return;
    case SignatureVerdict::BadTrustedComment:
        finish(Outcome::BadTrustedComment);
        return;
    case SignatureVerdict::NoVersion:
        finish(Outcome::NoVersion);
        return;
    // Both kinds go through mismatch(), which works out again which field disagrees and with what
    // value.
    case SignatureVerdict::VersionMismatch:
    case SignatureVerdict::FileNameMismatch:
        finish(mismatch());
        return;
    }
}

// The first field of the trusted comment that does not fit what is offered, for the error page.
InstallerSignatureCheck::Result InstallerSignatureCheck::mismatch() const
{
    const auto fromUtf8 = [](std::string_view text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    };
    // Parsed again from m_signature. It already parsed in onSignatureFetched(), so signature is
    // set.
    const auto signature = parseSignature(viewOf(m_signature));
    Result result{Outcome::VersionMismatch, m_signatureUrl, QString(), QString(), QString()};
    // Versions come first. A signed version that has no number, or that compares unequal to the
    // offered one, makes the result VersionMismatch with that version.
    for (std::string_view version : trustedVersions(signature->trustedComment)) {
        if (!hasVersionNumber(version) || compareVersions(version, m_offeredVersion.toStdString()) != 0) {
            result.signedVersion = fromUtf8(version);
            return result;
        }
    }
    // When every version agrees, the file name is taken as the mismatch. detail carries the
    // installer's name and signedName the first name that differs, left empty if none does.
    result.outcome = Outcome::FileNameMismatch;
    result.detail = m_installerName;
    for (std::string_view name : trustedFileNames(signature->trustedComment)) {
        if (name != m_installerName.toStdString()) {
            result.signedName = fromUtf8(name);
            break;
        }
    }
    return result;
}

void InstallerSignatureCheck::finish(Outcome outcome, const QString& detail)
{
    finish(Result{outcome, m_signatureUrl, detail, QString(), QString()});
}

// Clears busy and changes the id before emitting, so a slot connected to finished() can call
// start() again at once.
void InstallerSignatureCheck::finish(const Result& result)
{
    m_busy = false;
    ++m_checkId;
    // The temporary signature file is dropped on every path that ends a check.
    m_signatureFile.reset();
    emit finished(result);
}

// Defers finished() through the event loop for failures found inside start(). The captured id
// skips it if abort() came first.
void InstallerSignatureCheck::finishLater(Outcome outcome, const QString& detail)
{
    const quint64 id = m_checkId;
    QMetaObject::invokeMethod(
        this,
        [this, id, outcome, detail] {
            if (m_busy && id == m_checkId)
                finish(outcome, detail);
        },
        Qt::QueuedConnection);
}

// Only raises the flag and lets go of the shared record. The worker keeps its own reference until
// it returns, and nothing waits here.
void InstallerSignatureCheck::stopHashing()
{
    if (m_hashing)
        m_hashing->cancel = true;
    m_hashing.reset();
}

// Names and versions taken from the signature go through neutralisedText(), so hidden direction
// marks show up as <U+XXXX> tags on the error page.
QString InstallerSignatureCheck::reasonText(const Result& result, const QString& offeredVersion)
{
    switch (result.outcome) {
    case Outcome::Signed:
        return QString();
    case Outcome::BadKey:
        return tr("The publisher's key given with -KEY: is not a minisign public key.");
    case Outcome::NoSignature:
        return tr("No signature could be fetched from %1. %2")
            .arg(displayAddress(result.signatureUrl), result.detail);
    case Outcome::Malformed:
        return tr("What %1 sent is not a minisign signature.").arg(displayAddress(result.signatureUrl));
    case Outcome::Legacy:
        return tr("What %1 sent is a minisign signature of the legacy kind (minisign -l), which is not "
                  "accepted: the publisher must sign the installer again with the current kind.")
            .arg(displayAddress(result.signatureUrl));
    case Outcome::WrongKey:
        return tr("It is signed with another key than the publisher's.");
    case Outcome::BadSignature:
        return tr("It is not the file that the publisher signed: it was changed or damaged.");
    case Outcome::BadTrustedComment:
        return tr("The trusted comment of its signature was changed after signing.");
    case Outcome::NoVersion:
        return tr("Its signature names no version (its trusted comment has no \"version:\" field), so it "
                  "could be an older installer.");
    case Outcome::FileNameMismatch:
        return tr("It is signed as the file %1, but the update information names it %2.")
            .arg(neutralisedText(result.signedName), neutralisedText(result.detail));
    case Outcome::VersionMismatch:
        return tr("It is signed as version %1, but the update information offers version %2.")
            .arg(neutralisedText(result.signedVersion), neutralisedText(offeredVersion));
    case Outcome::Unreadable:
        if (result.detail.isEmpty())
            return tr("The downloaded file could not be read.");
        return tr("The downloaded file could not be read: %1.").arg(neutralisedText(result.detail));
    }
    // Reached only for a value outside the enum.
    return QString();
}

} // namespace wrenlift
