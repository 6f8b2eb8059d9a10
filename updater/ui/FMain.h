// TfrmMain: the updater's wizard window. It shows the states of one update session (the parameters,
// the PAD check, the download) on its four pages and passes the user's clicks on to it; the work itself
// is the session's. Its components keep the names of the form (lblParams, wzWelcome, ...); the window's
// own state carries the m_ prefix.
#pragma once

#include "updater/params/UpdateParameterReader.h"
#include "updater/session/UpdateSession.h"

#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QNetworkAccessManager;
class QProgressBar;
namespace wrenlift {

class LinkLabel;
class TransferActivity;
class WizardControl;
class WizardPage;

class TfrmMain : public QWidget
{
    Q_OBJECT
public:
    // The window reads the parameters from `arguments` (already split) before it returns. Every
    // transfer goes through `manager`, which must outlive the window.
    TfrmMain(QNetworkAccessManager* manager, const QStringList& arguments, UpdateEnvironment environment,
             QWidget* parent = nullptr);
    ~TfrmMain() override;

    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // What "tell the application to terminate" means; QCoreApplication::quit unless replaced.
    void setQuitFunction(std::function<void()> quit) { m_quit = std::move(quit); }

    // The work behind the window: its parameters, transfers and temporary file.
    UpdateSession& session() { return *m_session; }

    // How long a transfer may stay silent before its page says that it waits rather than connects.
    void setQuietInterval(int milliseconds);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The form's handlers.
    void FormCreate(const QStringList& arguments);
    void wzWelcomeNextButtonClick(bool& Stop);
    void wzRetrieveNextButtonClick(bool& Stop);
    void lblExecuteDLClick();
    void lblWebSiteClick();
    void WizardCancelButtonClick();
    void wzRetrieveFinishButtonClick(bool& Stop);
    void wzErrorFinishButtonClick(bool& Stop);
    void wzDownloadFinishButtonClick(bool& Stop);
    void ShutDownWizard();

    // What the session announces, shown.
    void showState(UpdateSession::State state);
    void showUpdateInformation(bool newer);
    void showDownloadStarted();
    void showDownloadComplete();
    void showFailure();
    void showCheckProgress(int percent);
    void showDownloadAddress(const QString& url);
    void showDownloadProgress(int percent, const QString& text);
    void showSignature(UpdateSession::Signature signature);
    QString failureText() const;

    void buildWizard();
    void buildWelcomePage();
    void buildRetrievePage();
    void buildErrorPage();
    void buildDownloadPage();
    // Places every control from the layout table, moving values clear of their captions and wrapping
    // messages at the page's edge, so that no text is cut at any font.
    void arrangePages();
    void fitOuterSizeAndCentre();

    UpdateSession* m_session = nullptr;
    std::function<void()> m_quit;
    bool m_placed = false;
    bool m_checking = false;     // the update information is on its way or being read
    bool m_shuttingDown = false; // a way out was taken: a failure now is the abort's
    TransferActivity* m_checkActivity = nullptr;
    TransferActivity* m_downloadActivity = nullptr;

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
    QLabel* lnlXMLProgress = nullptr;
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

} // namespace wrenlift
