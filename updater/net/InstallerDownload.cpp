#include "updater/net/InstallerDownload.h"

#include "common/base/PathText.h"
#include "updater/core/WebPageSniff.h"
#include "updater/net/ResumeInfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace wrenlift {

namespace {

const QString partialSuffix = QStringLiteral(".wl!");

// Many download addresses lead to a web page rather than to the file; such a page is no installer.
bool isWebPage(const QString& contentType, const QString& path)
{
    const QString mediaType = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (mediaType == QLatin1String("text/html") || mediaType == QLatin1String("application/xhtml+xml"))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4096);
    return startsLikeWebPage(std::string_view(head.constData(), static_cast<std::size_t>(head.size())));
}

// Something, even a dangling link, stands at the name.
bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool sameContents(const QString& a, const QString& b)
{
    const QFileInfo infoA(a), infoB(b);
    if (infoA.isSymLink() || infoB.isSymLink() || !infoA.isFile() || !infoB.isFile() ||
        infoA.size() != infoB.size())
        return false;
    QFile fileA(a), fileB(b);
    if (!fileA.open(QIODevice::ReadOnly) || !fileB.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 64 * 1024;
    for (;;) {
        const QByteArray blockA = fileA.read(chunk);
        const QByteArray blockB = fileB.read(chunk);
        if (blockA != blockB)
            return false;
        if (blockA.isEmpty())
            return fileA.error() == QFileDevice::NoError && fileB.error() == QFileDevice::NoError;
    }
}

// Why the folder cannot take files, in the system's words; "" when it can.
QString folderProblem(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    std::error_code error;
    const std::filesystem::path path = qvx::pathFromText(QDir::cleanPath(folder));
    std::filesystem::create_directories(path, error);
    if (!error && !std::filesystem::is_directory(path, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        return QString::fromLocal8Bit(error.message());
    QTemporaryFile probe(folder + QStringLiteral("wrenlift-XXXXXX.tmp"));
    if (!probe.open())
        return probe.errorString();
    return {};
}

} // namespace

InstallerDownload::InstallerDownload(QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent), m_client(new HttpClient(manager, this))
{
    qRegisterMetaType<DownloadResult>();
    m_client->setCreateNew(true);
    m_client->setCheckFreeSpace(true);
    m_client->setKeepPartialOnInterruption(true);
    // An announced length is checked against the free space instead: a large installer is no fault.
    m_client->setLimitAnnouncedLength(false);
    connect(m_client, &HttpClient::progress, this, &InstallerDownload::onProgress);
    connect(m_client, &HttpClient::done, this,
            [this](const QString& contentType, qint64) { m_lastContentType = contentType; });
    connect(m_client, &HttpClient::finished, this, &InstallerDownload::onTransferFinished);
}

InstallerDownload::~InstallerDownload()
{
    disconnect(m_client, nullptr, this, nullptr);
}

qint64 InstallerDownload::sizeBoundFor(qint64 sizeHint)
{
    constexpr qint64 largest = qint64(1) << 50; // no file is larger; keeps the sum below overflow
    if (sizeHint <= 0)
        return fixedSizeBound;
    return 2 * std::min(sizeHint, largest) + sizeHintMargin;
}

QString InstallerDownload::alternativeName(const QString& name, int number)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return QStringLiteral("%1 (%2)%3").arg(stem).arg(number).arg(extension);
}

QString InstallerDownload::partialName(const QString& fileName)
{
    const QString whole = fileName + partialSuffix;
    if (QFile::encodeName(whole).size() <= maxPartialNameBytes)
        return whole;
    // Cut, with a hash of the whole name so that two long names that begin alike keep apart, and the
    // next run finds the same partial file to resume.
    const QString tag =
        QLatin1Char('~') +
        QString::fromLatin1(
            QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
    QString stem = fileName;
    while (!stem.isEmpty() && QFile::encodeName(stem + tag + partialSuffix).size() > maxPartialNameBytes) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + tag + partialSuffix;
}

QString InstallerDownload::partialFile() const
{
    return m_request.storeFolder + partialName(m_request.fileName);
}

bool InstallerDownload::keptForResuming() const
{
    return !m_busy && QFile::exists(partialFile()) && QFile::exists(resumeFile());
}

QString InstallerDownload::resumeFile() const
{
    return partialFile() + QStringLiteral(".resume");
}

QString InstallerDownload::currentUrl() const
{
    return m_index >= 0 && m_index < m_request.urls.size() ? m_request.urls.at(m_index) : QString();
}

void InstallerDownload::start(const DownloadRequest& request)
{
    if (m_busy)
        return;
    m_busy = true;
    ++m_generation;
    m_request = request;
    m_attempts.clear();
    m_index = -1;
    m_verifying = false;
    m_savedValidator.clear();

    if (const QString problem = folderProblem(m_request.storeFolder); !problem.isEmpty()) {
        finishLater(DownloadResult::Status::StoreFolder, problem);
        return;
    }
    // One updater at a time per file and folder: the partial file and its resume data are this run's.
    m_lock = std::make_unique<QLockFile>(partialFile() + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    if (!m_lock->tryLock(0)) {
        const bool held = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        if (held) {
            finishLater(DownloadResult::Status::Busy, {});
        } else {
            const QString problem = folderProblem(m_request.storeFolder);
            finishLater(DownloadResult::Status::StoreFolder,
                        problem.isEmpty() ? QStringLiteral("its lock file cannot be created") : problem);
        }
        return;
    }
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (m_busy && m_generation == generation)
            nextAttempt();
    });
}

void InstallerDownload::finishLater(DownloadResult::Status status, const QString& details)
{
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation, status, details] {
        if (m_busy && m_generation == generation)
            finish(status, details);
    });
}

void InstallerDownload::nextAttempt()
{
    ++m_index;
    if (m_index >= m_request.urls.size()) {
        finish(DownloadResult::Status::Transfer);
        return;
    }
    const QString url = m_request.urls.at(m_index);
    const QString partial = partialFile();

    // A partial file of this very address, with the version of the file it holds, is continued.
    qint64 resumeFrom = 0;
    QByteArray validator;
    const QFileInfo partialInfo(partial);
    if (const auto info = readResumeInfo(resumeFile());
        info && info->url == resumeUrlKey(url) && !partialInfo.isSymLink() && partialInfo.isFile()) {
        resumeFrom = partialInfo.size();
        validator = info->validator;
    }
    if (resumeFrom <= 0) {
        removePartial(); // ours alone, under the lock: anything left at its name goes
    } else {
        m_savedValidator = validator;
    }
    m_client->setUrl(url);
    m_client->setOutputFileName(partial);
    m_client->setMaximumSize(sizeBoundFor(m_request.sizeHint));
    m_client->setResume(resumeFrom, validator);
    m_lastContentType.clear();

    const QPointer<InstallerDownload> self(this);
    emit attemptStarted(url, m_index);
    if (self)
        m_client->read();
}

void InstallerDownload::onProgress(const HttpProgress& figures)
{
    const QByteArray validator = m_client->validator();
    if (validator != m_savedValidator)
        saveResumeInfo(validator);
    emit progress(figures);
}

void InstallerDownload::saveResumeInfo(const QByteArray& validator)
{
    m_savedValidator = validator;
    if (isUsableValidator(validator))
        writeResumeInfo(resumeFile(), ResumeInfo{currentUrl(), validator});
    else
        QFile::remove(resumeFile()); // without a validator nothing can be continued safely
}

void InstallerDownload::onTransferFinished(const TransferResult& transfer)
{
    using Status = TransferResult::Status;
    if (!m_busy)
        return;
    if (transfer.status == Status::Aborted) {
        m_attempts << transfer;
        // Kept only when the next run can continue it: without a validator it would start over anyway.
        if (!isUsableValidator(m_savedValidator))
            removePartial();
        finish(DownloadResult::Status::Aborted);
        return;
    }
    if (transfer.ok()) {
        if (isWebPage(m_lastContentType, partialFile())) {
            TransferResult page = transfer;
            page.status = Status::WebPage;
            m_attempts << page;
            removePartial();
            nextAttempt();
            return;
        }
        m_attempts << transfer;
        verify();
        return;
    }
    m_attempts << transfer;
    const bool interrupted = transfer.status == Status::ConnectionLost ||
                             transfer.status == Status::TimedOut || transfer.status == Status::Stalled;
    if (!interrupted)
        removePartial();
    // A problem of this computer is not mended by another address.
    if (transfer.status == Status::OutputFile || transfer.status == Status::NoSpace) {
        finish(DownloadResult::Status::Transfer);
        return;
    }
    nextAttempt();
}

void InstallerDownload::verify()
{
    if (!m_verifier) {
        finalise();
        return;
    }
    m_verifying = true;
    const quint64 generation = m_generation;
    const QPointer<InstallerDownload> self(this);
    m_verifier(partialFile(), currentUrl(), [self, generation](const QString& refusal) {
        if (self)
            self->onVerified(generation, refusal);
    });
}

void InstallerDownload::onVerified(quint64 generation, const QString& refusal)
{
    if (!m_busy || !m_verifying || generation != m_generation)
        return; // aborted meanwhile, or answered twice
    m_verifying = false;
    if (!refusal.isEmpty()) {
        removePartial();
        finish(DownloadResult::Status::Rejected, refusal);
        return;
    }
    finalise();
}

void InstallerDownload::finalise()
{
    const QString partial = partialFile();
    const QString wanted = m_request.storeFolder + m_request.fileName;
    // An existing file is never replaced: the same file is simply kept, a different one keeps its name
    // and the new one takes the next free "name (n).ext", as browsers do.
    if (isTaken(wanted) && sameContents(wanted, partial)) {
        removePartial();
        finish(DownloadResult::Status::Done, {}, wanted);
        return;
    }
    QString lastError;
    for (int number = 0; number < 1000; ++number) {
        const QString target =
            number == 0 ? wanted : m_request.storeFolder + alternativeName(m_request.fileName, number);
        if (isTaken(target))
            continue;
        QFile file(partial);
        // Qt renames without replacing: a file that appeared meanwhile makes it fail, and the next
        // name is tried.
        if (file.rename(target)) {
            QFile::remove(resumeFile());
            finish(DownloadResult::Status::Done, {}, target);
            return;
        }
        lastError = file.errorString();
        if (!isTaken(target))
            break; // the rename itself is refused
    }
    finish(DownloadResult::Status::Rename, lastError);
}

void InstallerDownload::removePartial()
{
    QFile::remove(partialFile());
    QFile::remove(resumeFile());
    m_savedValidator.clear();
}

void InstallerDownload::abort()
{
    if (!m_busy)
        return;
    if (m_client->isBusy()) {
        m_client->abort(); // reports Aborted through onTransferFinished
        return;
    }
    finish(DownloadResult::Status::Aborted);
}

void InstallerDownload::finish(DownloadResult::Status status, const QString& details, const QString& file)
{
    DownloadResult result;
    result.status = status;
    result.folder = m_request.storeFolder;
    result.file = file.isEmpty() ? partialFile() : file;
    result.details = details;
    result.attempts = m_attempts;
    m_busy = false;
    m_verifying = false;
    ++m_generation;
    m_lock.reset();
    emit finished(result);
}

} // namespace wrenlift
