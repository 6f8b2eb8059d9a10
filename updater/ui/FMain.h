// TfrmMain: the updater's wizard window. It reads the update parameters when it is created, fetches
// and reads the PAD file, downloads the installer and hands it to the desktop, and shows every failure
// on its error page. Its components keep the names of the form (lblParams, HTTPXML, wzWelcome, ...);
// the window's own state carries the m_ prefix.
#pragma once

#include "GlobalVars.h"
#include "HttpProgress.h"
#include "InstallerDownload.h"
#include "InstallerSignatureCheck.h"
#include "TimeLeftEstimate.h"
#include "UpdateParameterReader.h"
#include "WizardPage.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>

class HttpClient;
class LinkLabel;
class QFrame;
class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QTimer;
class WizardControl;
struct DownloadResult;
struct TransferResult;

class TfrmMain : public QWidget, public UpdateParameterSink
{
    Q_OBJECT
public:
    // The window runs FormCreate on `arguments` (already split) before it returns. Both transfers go
    // through `manager`, which must outlive the window.
    TfrmMain(QNetworkAccessManager* manager, const QStringList& arguments, UpdateEnvironment environment,
             QWidget* parent = nullptr);
    ~TfrmMain() override;

    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // What "tell the application to terminate" means; QCoreApplication::quit unless replaced.
    void setQuitFunction(std::function<void()> quit) { m_quit = std::move(quit); }

    const GlobalVars& globalVars() const { return m_vars; }
    // The temporary PAD file of this run ("" before the check starts or once it is removed).
    QString tempPadFile() const { return m_tempPadFile; }
    // Connecting and every stretch without data may last this long in both transfers (tests shorten it).
    void setTransferTimeout(int milliseconds);
    // The installer download, whose verifier has the last word on a downloaded file before it gets its
    // name and the link that runs it.
    InstallerDownload& installerDownload() { return *m_download; }

    // UpdateParameterSink
    void appendEcho(const QString& text) override;
    QString echoText() const override;
    void setEchoText(const QString& text) override;
    void showError(const QString& message) override;

    // Parameters
    void FormCreate();
    void ParseVersionParam(const QString& arg)
    {
        m_reader.ParseVersionParam(arg);
        showEcho();
    }
    void ParseURLParam(const QString& arg)
    {
        m_reader.ParseURLParam(arg);
        showEcho();
    }
    void ParseNameParam(const QString& arg)
    {
        m_reader.ParseNameParam(arg);
        showEcho();
    }
    void ParseStoreParam(const QString& arg)
    {
        m_reader.ParseStoreParam(arg);
        showEcho();
    }
    void ParseFileParam(const QString& arg)
    {
        m_reader.ParseFileParam(arg);
        showEcho();
    }
    void ReadOptionsFile(const QString& arg)
    {
        m_reader.ReadOptionsFile(arg);
        showEcho();
    }
    void ParseKeyParam(const QString& arg)
    {
        m_reader.ParseKeyParam(arg);
        showEcho();
    }

    // The check
    void wzWelcomeNextButtonClick(bool& Stop);
    QString MakeTempFileName(const QString& extension);
    void HTTPXMLProgress(const HttpProgress& progress);
    void HTTPXMLDone(const QString& contentType, qint64 fileSize);

    // Failures of both transfers
    void HTTPXMLAnyError();
    void HTTPXMLAborted();
    void HTTPXMLConnLost();
    void HTTPXMLHostUnreachable();
    void HTTPXMLHTTPError(int ErrorCode);
    void HTTPXMLCertificateError(const QString& details);
    void HTTPXMLTooLarge();

    // The download
    void wzRetrieveNextButtonClick(bool& Stop);
    void HTTPSetupProgress(const HttpProgress& progress);
    void HTTPSetupDone(const QString& contentType, qint64 fileSize);
    void lblExecuteDLClick();
    void lblWebSiteClick();

    // The ways out
    void WizardCancelButtonClick();
    void wzRetrieveFinishButtonClick(bool& Stop);
    void wzErrorFinishButtonClick(bool& Stop);
    void wzDownloadFinishButtonClick(bool& Stop);
    void ShutDownWizard();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWizard();
    void buildWelcomePage();
    void buildRetrievePage();
    void buildErrorPage();
    void buildDownloadPage();
    void connectClient(HttpClient* client);
    void disconnectClients();
    void fitOuterSizeAndCentre();
    void removeTempPadFile();
    void showEcho();
    void showDownloadProgress();
    void onPadTransferFinished(const TransferResult& result);
    void onDownloadAttempt(const QString& url, int index);
    void onDownloadFinished(const DownloadResult& result);
    // With a publisher's key, the download is offered only once its signature has passed.
    void verifyDownload(const QString& file, const QString& url,
                        InstallerDownload::VerificationAnswer answer);
    void onSignatureChecked(const wrenlift::InstallerSignatureCheck::Result& result);

    GlobalVars m_vars;
    UpdateParameterReader m_reader;
    QStringList m_arguments;
    QString m_echo; // the parameter echo, shown in lblParams once the parameters are read
    bool m_echoShown = true;
    std::function<void()> m_quit;
    QString m_tempPadFile; // created by MakeTempFileName; removed whichever way the program ends
    QString m_padDocument; // the PAD file read, "" until then and after the shut-down
    bool m_placed = false;

    HttpClient* HTTPXML = nullptr;
    InstallerDownload* m_download = nullptr;
    HttpClient* HTTPSetup = nullptr; // the download's client
    QStringList m_downloadUrls;      // the primary address and the mirrors, resolved
    qint64 m_sizeHint = 0;           // the installer's size as the PAD file gives it
    HttpProgress m_lastProgress;     // of the download, shown again while it stalls
    bool m_hasProgress = false;
    TimeLeftEstimate m_timeLeft;
    QElapsedTimer m_downloadClock;
    QTimer* m_progressRefresh = nullptr;
    wrenlift::InstallerSignatureCheck* m_signatureCheck = nullptr;
    InstallerDownload::VerificationAnswer m_signatureAnswer; // the download's, while its signature is checked
    QString m_signatureRefusal;                              // why the last download was refused

    WizardControl* Wizard = nullptr;
    WizardPage* wzWelcome = nullptr;
    WizardPage* wzRetrieve = nullptr;
    WizardPage* wzError = nullptr;
    WizardPage* wzDownload = nullptr;

    QLabel* lblProgramNameWC = nullptr;
    QLabel* lblInstalledVersionWC = nullptr;
    QLabel* lblURLWC = nullptr;
    QLabel* lblParams = nullptr;

    QLabel* lblInstalledVersionCheck = nullptr;
    QLabel* lblURLCheck = nullptr;
    QProgressBar* pbXML = nullptr;
    QFrame* pnlUpdateInfo = nullptr;
    QLabel* lblProgramName = nullptr;
    QLabel* lblProgramVersion = nullptr;
    QLabel* lblReleaseDate = nullptr;
    QLabel* lblFileName = nullptr;
    QLabel* lblFileSize = nullptr;
    LinkLabel* lblWebSite = nullptr;
    QLabel* ImageReady = nullptr;
    QLabel* lblAleadyUpdated = nullptr;
    QLabel* lblUpdateAvailable = nullptr;

    QLabel* lblUpdateError = nullptr;

    QLabel* lblAvailableVersionDL = nullptr;
    LinkLabel* lblDownloadURL = nullptr;
    QLabel* lblFileNameDL = nullptr;
    QLabel* lblProgressDL = nullptr;
    QProgressBar* pbDownload = nullptr;
    QLabel* lblCompleteDL = nullptr;
    LinkLabel* lblExecuteDL = nullptr;
    QLabel* lblSignatureDL = nullptr;
};
