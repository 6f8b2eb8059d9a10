#include "updater/session/UpdateSession.h"

#include "updater/core/FileNameCheck.h"
#include "updater/core/VersionCompare.h"
#include "updater/net/FetchableAddress.h"
#include "updater/net/HttpClient.h"
#include "updater/net/TransferText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <algorithm>
#include <utility>

namespace wrenlift {

namespace {

const QString agent = QStringLiteral("Wrenlift");

// A version is compared by its numbers in the digits 0 to 9: a text without any ("latest"), or with
// digits of another script, which would only compare as bytes, is no version to update to.
bool isComparableVersion(const QString& version)
{
    if (!hasVersionNumber(version.toStdString()))
        return false;
    const QList<uint> codePoints = version.toUcs4();
    return std::none_of(codePoints.begin(), codePoints.end(),
                        [](uint c) { return c > 0x7F && QChar::isDigit(static_cast<char32_t>(c)); });
}

} // namespace

UpdateSession::UpdateSession(QNetworkAccessManager* manager, UpdateEnvironment environment, Platform platform,
                             QObject* parent)
    : QObject(parent), m_reader(m_vars, *this, std::move(environment)), m_platform(std::move(platform))
{
    m_padClient = new HttpClient(manager, this);
    m_padClient->setObjectName(QStringLiteral("HTTPXML"));
    m_padClient->setAgent(agent);
    // No server may fill the temporary folder: a PAD file longer than the reader takes is refused early.
    m_padClient->setMaximumSize(maxPadFileBytes);
    connect(m_padClient, &HttpClient::progress, this,
            [this](const HttpProgress& progress) { emit checkProgress(progress.percentsDone); });
    connect(m_padClient, &HttpClient::finished, this, &UpdateSession::onPadTransferFinished);

    m_download = new InstallerDownload(manager, this);
    m_download->client().setObjectName(QStringLiteral("HTTPSetup"));
    m_download->client().setAgent(agent);
    connect(m_download, &InstallerDownload::progress, this, &UpdateSession::onDownloadProgress);
    connect(m_download, &InstallerDownload::attemptStarted, this, &UpdateSession::onDownloadAttempt);
    connect(m_download, &InstallerDownload::finished, this, &UpdateSession::onDownloadFinished);

    // With a publisher's key, a download gets its name only once its signature has passed.
    m_signatureCheck = new InstallerSignatureCheck(manager, this);
    m_signatureCheck->setObjectName(QStringLiteral("SignatureCheck"));
    m_signatureCheck->client().setAgent(agent);
    connect(m_signatureCheck, &InstallerSignatureCheck::finished, this, &UpdateSession::onSignatureChecked);
    m_download->setVerifier(
        [this](const QString& file, const QString& url, InstallerDownload::VerificationAnswer answer) {
            verifyDownload(file, url, std::move(answer));
        });

    setSlowServerLimits(SlowServerLimits{});

    // While a download stalls no progress comes, yet the time left must not stand still.
    m_progressRefresh.setInterval(1000);
    connect(&m_progressRefresh, &QTimer::timeout, this, &UpdateSession::showDownloadProgress);
}

UpdateSession::~UpdateSession()
{
    disconnectTransfers();
    removeTempPadFile();
}

void UpdateSession::setTransferTimeout(int milliseconds)
{
    m_padClient->setInactivityTimeout(milliseconds);
    m_download->client().setInactivityTimeout(milliseconds);
    m_signatureCheck->client().setInactivityTimeout(milliseconds);
}

void UpdateSession::setSlowServerLimits(const SlowServerLimits& limits)
{
    m_padClient->setTotalDeadline(limits.smallFileDeadlineMs);
    m_signatureCheck->client().setTotalDeadline(limits.smallFileDeadlineMs);
    m_download->client().setMinimumSpeed(limits.minimumSpeed, limits.speedWindowMs);
}

void UpdateSession::setState(State state)
{
    m_state = state;
    emit stateChanged(state);
}

void UpdateSession::fail(const QString& message)
{
    m_progressRefresh.stop();
    if (!m_userEnds)
        m_failed = true;
    m_error = message;
    setState(State::Failed);
}

// ---- Parameters

bool UpdateSession::readParameters(const QStringList& arguments)
{
    const bool known = m_reader.readAll(arguments);
    if (m_state != State::Failed)
        setState(State::Ready);
    return known;
}

void UpdateSession::appendEcho(const QString& text)
{
    if (!m_echo.isEmpty())
        m_echo += QStringLiteral("\r\n");
    m_echo += text;
}

QString UpdateSession::echoText() const
{
    return m_echo;
}

void UpdateSession::setEchoText(const QString& text)
{
    m_echo = text;
}

void UpdateSession::showError(const QString& message)
{
    fail(message);
}

// ---- The check

void UpdateSession::startCheck()
{
    if (m_state != State::Ready)
        return;
    m_padClient->setUrl(m_vars.XMLURL);
    const TempPadFile temp = makeTempPadFile();
    m_tempPadFile = temp.created ? temp.path : QString();
    // Without a file of its own, the transfer is pointed at the name last tried and may only create it
    // anew: it then fails as the attempt here did, with the system's reason, and never writes through
    // whatever stands at that name.
    m_padClient->setOutputFileName(temp.path);
    m_padClient->setCreateNew(!temp.created);
    m_padClient->read();
    setState(State::Fetching);
}

UpdateSession::TempPadFile UpdateSession::makeTempPadFile() const
{
    // The file is created here, exclusively, so that nothing planted under a guessed name in a shared
    // folder (a file or a link) is ever written through. A taken name is drawn again.
    QString path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name;
        for (int i = 0; i < 8; ++i)
            name += QChar(u'A' + QRandomGenerator::system()->bounded(26));
        path = m_platform.tempFolder + name + QStringLiteral(".XML");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return {path, true};
        const QFileInfo taken(path);
        if (!taken.exists() && !taken.isSymLink())
            break; // the folder refuses new files: no name will do
    }
    return {path, false};
}

void UpdateSession::onPadTransferFinished(const TransferResult& result)
{
    if (!result.ok()) {
        fail(checkErrorText(result));
        return;
    }
    const PadReadResult read = readPadFile(m_padClient->outputFileName());
    if (!read.info) {
        fail(read.error);
        return;
    }
    onPadRead(std::move(*read.info));
}

void UpdateSession::onPadRead(PadInfo pad)
{
    // The offered version and the installer's name and address are update parameters: they move
    // there, so that each fact of the PAD file has one holder.
    m_vars.AvailableVersion = std::exchange(pad.programVersion, QString());
    m_vars.SetupFileName = std::exchange(pad.setupFileName, QString());
    m_vars.DownloadURL = std::exchange(pad.downloadUrl, QString());
    m_pad = std::move(pad);
    // Relative addresses point into the server that gave the update information.
    const QString padAddress = m_padClient->url();
    m_downloadUrls.clear();
    m_downloadUrls << resolveDownloadAddress(m_vars.DownloadURL, padAddress);
    for (const QString& mirror : m_pad.mirrorUrls)
        m_downloadUrls << resolveDownloadAddress(mirror, padAddress);
    bool sizeOk = false;
    const double kilobytes = m_pad.fileSizeK.toDouble(&sizeOk);
    m_sizeHint = sizeOk && kilobytes > 0 && kilobytes < 1e12 ? static_cast<qint64>(kilobytes * 1024) : 0;
    if (!isComparableVersion(m_vars.AvailableVersion)) {
        fail(QCoreApplication::translate(
                 "UpdateSession", "The update information offers \"%1\" as the version, which is not a "
                                  "version number in the digits 0 to 9, so it is not offered as an "
                                  "update.")
                 .arg(neutralisedText(m_vars.AvailableVersion)));
        return;
    }
    const bool newer =
        isUpdateAvailable(m_vars.AvailableVersion.toStdString(), m_vars.InstalledVersion.toStdString());
    if (newer && std::none_of(m_downloadUrls.cbegin(), m_downloadUrls.cend(), isFetchableAddress)) {
        failUnfetchable();
        return;
    }
    setState(newer ? State::UpdateAvailable : State::Current);
}

// An update is offered only when the download can fetch it from one of its addresses at least; else the
// check fails with the reason for the first one.
void UpdateSession::failUnfetchable()
{
    const QString none = QCoreApplication::translate(
        "UpdateSession",
        "The update information gives no address from which the installer can be downloaded.");
    TransferResult refused;
    refused.status = TransferResult::Status::UnsupportedAddress;
    refused.url = m_downloadUrls.value(0);
    refused.details = writtenScheme(refused.url);
    fail(refused.url.isEmpty() ? none : transferFailureText(refused) + QStringLiteral("\n\n") + none);
}

// ---- The download

void UpdateSession::startDownload()
{
    if (m_state != State::UpdateAvailable)
        return;
    setState(State::Downloading);
    // The name came from the network; it must never lead out of the store folder.
    if (!isPlainFileName(m_vars.SetupFileName.toStdString())) {
        fail(QCoreApplication::translate(
                 "UpdateSession",
                 "The installer's file name \"%1\" given by the update information is not a plain file name.")
                 .arg(neutralisedText(m_vars.SetupFileName)));
        return;
    }
    m_vars.SetupFile = m_vars.StoreFolder + m_vars.SetupFileName;
    m_vars.PartialFile = m_vars.StoreFolder + InstallerDownload::partialName(m_vars.SetupFileName);

    // Addresses keep their scheme as written, so that the error page names them as the PAD file does;
    // the client takes one without a scheme as http.
    DownloadRequest request;
    request.urls = m_downloadUrls.isEmpty() ? QStringList{m_vars.DownloadURL} : m_downloadUrls;
    request.storeFolder = m_vars.StoreFolder;
    request.fileName = m_vars.SetupFileName;
    request.sizeHint = m_sizeHint;
    m_hasProgress = false;
    m_timeLeft.clear();
    m_downloadClock.start();
    m_progressRefresh.start();
    m_download->start(request);
}

void UpdateSession::onDownloadAttempt(const QString& url, int index)
{
    // A mirror in use is shown in place of the primary address, so the page says where the file comes from.
    if (index == 0)
        return;
    m_hasProgress = false;
    m_timeLeft.clear();
    emit downloadAddressChanged(url);
}

void UpdateSession::onDownloadProgress(const HttpProgress& progress)
{
    m_lastProgress = progress;
    m_hasProgress = true;
    m_timeLeft.add(m_downloadClock.elapsed(), progress.bytesRead);
    showDownloadProgress();
}

void UpdateSession::showDownloadProgress()
{
    if (!m_hasProgress)
        return;
    // The time left follows the last seconds' speed, and is not guessed while nothing arrives.
    const std::optional<qint64> left =
        m_lastProgress.dataSize > 0
            ? m_timeLeft.secondsLeft(m_lastProgress.dataSize, m_downloadClock.elapsed())
            : std::nullopt;
    emit downloadProgress(m_lastProgress.percentsDone,
                          downloadProgressText(m_lastProgress, left, QLocale::system()));
}

void UpdateSession::onDownloadFinished(const DownloadResult& result)
{
    m_progressRefresh.stop();
    if (result.status == DownloadResult::Status::Aborted && m_download->keptForResuming()) {
        fail(downloadErrorText(result) +
             QCoreApplication::translate(
                 "UpdateSession", " The partial download %1 is kept, and the next update continues it.")
                 .arg(neutralisedText(QDir::toNativeSeparators(m_vars.PartialFile))));
        return;
    }
    if (result.status != DownloadResult::Status::Done) {
        fail(downloadErrorText(result, m_signatureRefusal));
        return;
    }
    // The download has already given the file its name, never replacing another file. As a browser
    // does, it is marked as coming from the Internet: the system then checks the file's origin and
    // signature when it is opened.
    m_vars.SetupFile = result.file;
    if (m_platform.markDownloaded)
        m_platform.markDownloaded(m_vars.SetupFile, m_vars.DownloadURL);
    setState(State::DownloadComplete);
}

void UpdateSession::verifyDownload(const QString& file, const QString& url,
                                   InstallerDownload::VerificationAnswer answer)
{
    m_signatureRefusal.clear();
    if (m_vars.PublisherKey.isEmpty()) {
        answer(QString());
        return;
    }
    m_signatureAnswer = std::move(answer);
    emit signatureChanged(Signature::Checking);
    // The signature is looked for where the file came from (a mirror, perhaps), then beside the primary
    // address; the key alone decides whether either is the publisher's.
    const QString primary = m_downloadUrls.isEmpty() ? m_vars.DownloadURL : m_downloadUrls.first();
    m_signatureCheck->start({url, primary}, file, m_vars.PublisherKey, m_vars.AvailableVersion,
                            m_vars.SetupFileName);
}

void UpdateSession::onSignatureChecked(const InstallerSignatureCheck::Result& result)
{
    const InstallerDownload::VerificationAnswer answer = std::exchange(m_signatureAnswer, {});
    if (!answer)
        return;
    if (result.outcome == InstallerSignatureCheck::Outcome::Signed) {
        emit signatureChanged(Signature::Signed);
        answer(QString());
        return;
    }
    emit signatureChanged(Signature::Refused);
    const QString program = m_vars.ProgramName.isEmpty()
                                ? QCoreApplication::translate("UpdateSession", "this program")
                                : neutralisedText(m_vars.ProgramName);
    // Refused, the download deletes the file and ends on the error page with this text.
    m_signatureRefusal =
        QCoreApplication::translate(
            "UpdateSession", "The downloaded installer is not signed by the publisher of %1, so it was "
                             "deleted. %2")
            .arg(program, InstallerSignatureCheck::reasonText(result, m_vars.AvailableVersion));
    answer(m_signatureRefusal);
}

// ---- The ways out

void UpdateSession::abortTransfers()
{
    m_progressRefresh.stop();
    // An abort of a running transfer fails the session with its message before this goes on.
    m_padClient->abort();
    // A signature check in progress belongs to the download, whose abort then reports it.
    m_signatureCheck->abort();
    m_signatureAnswer = {};
    m_download->abort();
}

void UpdateSession::shutDown()
{
    m_userEnds = true;
    abortTransfers();
    removeTempPadFile();
    setState(State::Ended);
}

bool UpdateSession::cancelDownloadKeepingPart()
{
    if (m_state != State::Downloading)
        return false;
    m_userEnds = true;
    abortTransfers();
    removeTempPadFile();
    return m_state == State::Failed && m_download->keptForResuming();
}

void UpdateSession::dropTransfers()
{
    disconnectTransfers();
    abortTransfers();
    removeTempPadFile();
}

void UpdateSession::disconnectTransfers()
{
    disconnect(m_padClient, nullptr, this, nullptr);
    disconnect(m_download, nullptr, this, nullptr);
    disconnect(m_signatureCheck, nullptr, this, nullptr);
}

void UpdateSession::removeTempPadFile()
{
    if (m_tempPadFile.isEmpty())
        return;
    QFile::remove(m_tempPadFile);
    m_tempPadFile.clear();
}

} // namespace wrenlift
