// UpdateSession: the work of one run of the wizard, without a window. It reads the update parameters,
// fetches and reads the PAD file, compares the versions, downloads the installer (with its signature
// check) and cleans up; the window only shows the states and figures that it announces. Every failure
// ends in the state Failed with one message for the error page.
#pragma once

#include "updater/net/HttpProgress.h"
#include "updater/net/InstallerDownload.h"
#include "updater/net/InstallerSignatureCheck.h"
#include "updater/net/TimeLeftEstimate.h"
#include "updater/params/GlobalVars.h"
#include "updater/params/PadReader.h"
#include "updater/params/UpdateParameterReader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class QNetworkAccessManager;

namespace wrenlift {

class HttpClient;

class UpdateSession : public QObject, private UpdateParameterSink
{
    Q_OBJECT
public:
    // The states of the wizard that the work decides; the window shows each on its page.
    enum class State
    {
        Created,          // the parameters are not read yet
        Ready,            // the parameters are read: the welcome page
        Fetching,         // the PAD file is on its way
        UpdateAvailable,  // the PAD file offers a newer version
        Current,          // the PAD file offers no newer version
        Downloading,      // the installer is on its way (and then its signature checked)
        DownloadComplete, // the installer has its name in the store folder
        Failed,           // errorText() says why; nothing runs any more
        Ended,            // shut down: transfers stopped, the temporary PAD file gone
    };
    Q_ENUM(State)

    // What the publisher's signature check shows while the download ends.
    enum class Signature
    {
        Checking,
        Signed,
        Refused,
    };
    Q_ENUM(Signature)

    // What the session asks of the desktop.
    struct Platform
    {
        QString tempFolder; // ends with a separator; the temporary PAD file is made there
        // Marks a finished download as coming from the Internet, as a browser does.
        std::function<void(const QString& file, const QString& sourceUrl)> markDownloaded;
    };

    // Both transfers go through `manager`, which must outlive the session.
    UpdateSession(QNetworkAccessManager* manager, UpdateEnvironment environment, Platform platform,
                  QObject* parent = nullptr);
    // Transfers are dropped without events; only the temporary PAD file is removed.
    ~UpdateSession() override;

    UpdateSession(const UpdateSession&) = delete;
    UpdateSession& operator=(const UpdateSession&) = delete;

    // Created -> Ready, or Failed when no installed version is known or a parameter is refused.
    // Returns whether the parameters name an installed version (the welcome facts can be shown).
    bool readParameters(const QStringList& arguments);
    // Ready -> Fetching; the outcome (UpdateAvailable, Current or Failed) comes later.
    void startCheck();
    // UpdateAvailable -> Downloading; the outcome (DownloadComplete or Failed) comes later. A file name
    // from the PAD file that could lead out of the store folder fails at once.
    void startDownload();
    // The way out through the wizard's buttons: a running transfer is aborted (which fails the session
    // with the abort message), the temporary PAD file is removed; the state is then Ended.
    void shutDown();
    // Cancel while the installer is on its way: the download stops, and when its part is kept for the
    // next run the session fails with a message that says so, which the user is to read. Returns whether
    // it did (the wizard then waits for Finish); otherwise nothing has changed.
    bool cancelDownloadKeepingPart();
    // The window closes without the wizard: transfers are dropped without any event, and only the
    // temporary PAD file is removed.
    void dropTransfers();

    State state() const { return m_state; }
    const GlobalVars& globalVars() const { return m_vars; }
    // The parameters as read (or the help text in self-check mode), for the welcome page.
    QString echo() const { return m_echo; }
    // Failed: the message for the error page.
    QString errorText() const { return m_error; }
    // Whether the run failed on its own, not by the user's ending it: the program then ends with
    // status 1, so that whoever started it can tell.
    bool hasFailed() const { return m_failed; }
    // UpdateAvailable and after: what the PAD file says beyond the update parameters. The offered
    // version, the installer's file name and its primary address are read from globalVars() only.
    const PadInfo& pad() const { return m_pad; }
    // UpdateAvailable and after: the installer's primary address and then its mirrors, relative ones
    // taken against the PAD file's address.
    const QStringList& downloadAddresses() const { return m_downloadUrls; }
    // The temporary PAD file of this run ("" before the check starts or once it is removed).
    QString tempPadFile() const { return m_tempPadFile; }

    // Connecting and every stretch without data may last this long in every transfer (tests shorten it).
    void setTransferTimeout(int milliseconds);
    // How slow a server may be beyond that: the PAD file and the signature, which are small, must
    // arrive whole within `smallFileDeadlineMs`; the installer must average `minimumSpeed` bytes a
    // second over every window of `speedWindowMs`. Tests shorten them.
    struct SlowServerLimits
    {
        int smallFileDeadlineMs = 60000;
        qint64 minimumSpeed = 1024;
        int speedWindowMs = 60000;
    };
    void setSlowServerLimits(const SlowServerLimits& limits);
    // The installer download, whose verifier has the last word on a downloaded file before it gets its
    // name.
    InstallerDownload& installerDownload() { return *m_download; }

signals:
    void stateChanged(wrenlift::UpdateSession::State state);
    void checkProgress(int percent);
    // A mirror is tried (index 1 and up): the page names where the file now comes from.
    void downloadAddressChanged(const QString& url);
    // Per block, and once a second while a download stalls.
    void downloadProgress(int percent, const QString& text);
    void signatureChanged(wrenlift::UpdateSession::Signature signature);

private:
    // UpdateParameterSink: the reader's echo and failures.
    void appendEcho(const QString& text) override;
    QString echoText() const override;
    void setEchoText(const QString& text) override;
    void showError(const QString& message) override;

    void setState(State state);
    void fail(const QString& message);
    struct TempPadFile
    {
        QString path; // the name created, or else the last one tried
        bool created = false;
    };
    TempPadFile makeTempPadFile() const;
    void removeTempPadFile();
    void disconnectTransfers();
    void abortTransfers();

    void onPadTransferFinished(const TransferResult& result);
    void onPadRead(PadInfo pad);
    void failUnfetchable();
    void onDownloadProgress(const HttpProgress& progress);
    void onDownloadAttempt(const QString& url, int index);
    void onDownloadFinished(const DownloadResult& result);
    void showDownloadProgress();
    // With a publisher's key, the download is offered only once its signature has passed.
    void verifyDownload(const QString& file, const QString& url,
                        InstallerDownload::VerificationAnswer answer);
    void onSignatureChecked(const InstallerSignatureCheck::Result& result);

    GlobalVars m_vars;
    UpdateParameterReader m_reader;
    Platform m_platform;
    State m_state = State::Created;
    QString m_echo;
    QString m_error;
    bool m_failed = false;
    bool m_userEnds = false; // shutDown() has begun: the abort it causes is no failure
    QString m_tempPadFile;   // created when the check starts; removed whichever way the run ends
    PadInfo m_pad;
    QStringList m_downloadUrls; // the primary address and the mirrors, resolved
    qint64 m_sizeHint = 0;      // the installer's size as the PAD file gives it

    HttpClient* m_padClient = nullptr;
    InstallerDownload* m_download = nullptr;
    InstallerSignatureCheck* m_signatureCheck = nullptr;
    InstallerDownload::VerificationAnswer m_signatureAnswer; // the download's, while its signature is checked
    QString m_signatureRefusal;                              // why the last download was refused

    HttpProgress m_lastProgress; // of the download, shown again while it stalls
    bool m_hasProgress = false;
    TimeLeftEstimate m_timeLeft;
    QElapsedTimer m_downloadClock;
    QTimer m_progressRefresh;
};

} // namespace wrenlift
