// TfrmMain: the updater's wizard window. It shows the states of one update session (the parameters,
// the PAD check, the download) on its four pages and passes the user's clicks on to it; the work itself
// is the session's. Each page builds, lays out and shows itself; the window keeps the flow between them.
// Its components keep the names of the form (Wizard, wzWelcome, ...); the window's own state carries the
// m_ prefix.
#pragma once

#include "updater/params/UpdateParameterReader.h"
#include "updater/session/UpdateSession.h"

#include <QWidget>
#include <functional>

class QNetworkAccessManager;
namespace wrenlift {

class CheckingPage;
class DownloadPage;
class ErrorPage;
class WelcomePage;
class WizardControl;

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
    void WizardCancelButtonClick();
    void wzRetrieveFinishButtonClick(bool& Stop);
    void wzErrorFinishButtonClick(bool& Stop);
    void wzDownloadFinishButtonClick(bool& Stop);
    void ShutDownWizard();

    // What the session announces, shown.
    void showState(UpdateSession::State state);
    void showFetching();
    void showUpdateInformation(bool newer);
    void showDownloadStarted();
    void showFailure();
    QString failureText() const;

    void buildWizard();
    void arrangePages();
    void fitOuterSizeAndCentre();

    UpdateSession* m_session = nullptr;
    std::function<void()> m_quit;
    bool m_placed = false;
    bool m_checking = false;     // the update information is on its way or being read
    bool m_shuttingDown = false; // a way out was taken: a failure now is the abort's

    WizardControl* Wizard = nullptr;
    WelcomePage* wzWelcome = nullptr;
    CheckingPage* wzRetrieve = nullptr;
    ErrorPage* wzError = nullptr;
    DownloadPage* wzDownload = nullptr;
};

} // namespace wrenlift
