#include "updater/ui/FMain.h"

#include "common/ScreenFit.h"
#include "common/base/WebAddress.h"
#include "updater/net/TransferText.h"
#include "updater/ui/CheckingPage.h"
#include "updater/ui/DownloadPage.h"
#include "updater/ui/ErrorPage.h"
#include "updater/ui/ErrorPageText.h"
#include "updater/ui/FMainLayout.h"
#include "updater/ui/UpdaterPlatformQt.h"
#include "updater/ui/WelcomePage.h"
#include "updater/ui/WizardControl.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace wrenlift {

using FMainLayout::outerSize;

TfrmMain::TfrmMain(QNetworkAccessManager* manager, const QStringList& arguments,
                   UpdateEnvironment environment, QWidget* parent)
    : QWidget(parent), m_quit([] { QCoreApplication::quit(); })
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Wrenlift"));
    setWindowIcon(QIcon(QStringLiteral(":/wrenlift/wrenlift-48.png")));
    QFont windowFont = font();
    // Tahoma where it exists; otherwise a sans face of similar build that Linux desktops carry.
    windowFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                            QStringLiteral("Arimo"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                            QStringLiteral("DejaVu Sans")});
    windowFont.setPixelSize(11);
    setFont(windowFont);
    // The button face as background; the roles stay as they are, so labels keep their own colours.
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::Button));
    setPalette(windowPalette);
    setFixedSize(qvx::fitToScreen(this, outerSize));

    UpdateSession::Platform platform;
    platform.tempFolder = UpdaterPlatformQt::tempFolder();
    platform.markDownloaded = [](const QString& file, const QString& url) {
        UpdaterPlatformQt::markDownloadedFromInternet(file, url);
    };
    m_session = new UpdateSession(manager, std::move(environment), std::move(platform), this);

    buildWizard();
    Wizard->setNaturalSize(outerSize);
    arrangePages();

    connect(m_session, &UpdateSession::stateChanged, this, &TfrmMain::showState);
    connect(m_session, &UpdateSession::checkProgress, wzRetrieve, &CheckingPage::showProgress);
    connect(m_session, &UpdateSession::downloadAddressChanged, wzDownload, &DownloadPage::showAddress);
    connect(m_session, &UpdateSession::downloadProgress, wzDownload, &DownloadPage::showProgress);
    connect(m_session, &UpdateSession::signatureChanged, wzDownload, &DownloadPage::showSignature);
    FormCreate(arguments);
}

TfrmMain::~TfrmMain()
{
    // The session may not report anything to a window that is going.
    disconnect(m_session, nullptr, this, nullptr);
    for (WizardPage* page : Wizard->pages())
        disconnect(m_session, nullptr, page, nullptr);
}

void TfrmMain::setQuietInterval(int milliseconds)
{
    wzRetrieve->setQuietInterval(milliseconds);
    wzDownload->setQuietInterval(milliseconds);
}

// ---- The window and its pages

void TfrmMain::buildWizard()
{
    Wizard = new WizardControl(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Wizard);

    // The pages in the wizard's order: each joins the wizard as it is built, and every loop over the
    // pages takes the wizard's list.
    wzWelcome = new WelcomePage(Wizard);
    wzRetrieve = new CheckingPage(Wizard);
    wzError = new ErrorPage(Wizard);
    wzDownload = new DownloadPage(Wizard);

    wzWelcome->setNextButtonHandler([this](bool& stop) { wzWelcomeNextButtonClick(stop); });
    wzRetrieve->setNextButtonHandler([this](bool& stop) { wzRetrieveNextButtonClick(stop); });
    wzRetrieve->setFinishButtonHandler([this](bool& stop) { wzRetrieveFinishButtonClick(stop); });
    wzError->setFinishButtonHandler([this](bool& stop) { wzErrorFinishButtonClick(stop); });
    wzDownload->setFinishButtonHandler([this](bool& stop) { wzDownloadFinishButtonClick(stop); });
    connect(wzDownload, &DownloadPage::runRequested, this, &TfrmMain::lblExecuteDLClick);
    connect(Wizard, &WizardControl::cancelButtonClicked, this, &TfrmMain::WizardCancelButtonClick);

    Wizard->setActivePage(wzWelcome);
    wzWelcome->setFocus();
}

// Every page places its controls again at the window's present font.
void TfrmMain::arrangePages()
{
    for (WizardPage* page : Wizard->pages())
        static_cast<FormPage*>(page)->arrange();
}

void TfrmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Another font (the user's, or a larger one) moves the values clear of their captions again.
    if (event->type() == QEvent::FontChange && Wizard)
        arrangePages();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        fitOuterSizeAndCentre();
        // The frame is known only once the window is on screen; fit once more then.
        QTimer::singleShot(0, this, &TfrmMain::fitOuterSizeAndCentre);
    }
}

void TfrmMain::fitOuterSizeAndCentre()
{
    const QSize frame = frameGeometry().size() - geometry().size();
    // On a screen too small for the fixed size, the window takes what there is and its pages scroll.
    Wizard->setNaturalSize(outerSize - frame);
    setFixedSize(qvx::fitToScreen(this, outerSize - frame));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        const QSize outer = size() + frame;
        move(std::max(area.left(), area.center().x() - outer.width() / 2),
             std::max(area.top(), area.center().y() - outer.height() / 2));
    }
}

// ---- Parameters

void TfrmMain::FormCreate(const QStringList& arguments)
{
    const bool known = m_session->readParameters(arguments);
    wzWelcome->showEcho(m_session->echo());
    if (!known)
        return;
    const GlobalVars& vars = m_session->globalVars();
    // Never a password on the screen, not even the user's own.
    const QString url = displayAddress(UpdateParameterReader::informationUrlText(vars.XMLURL));
    wzWelcome->showParameters(vars.ProgramName, vars.InstalledVersion, url);
    wzRetrieve->showParameters(vars.InstalledVersion, url);
}

// ---- The states

void TfrmMain::showState(UpdateSession::State state)
{
    using State = UpdateSession::State;
    switch (state) {
    case State::Created:
    case State::Ready:
    case State::Ended:
        return;
    case State::Fetching:
        showFetching();
        return;
    case State::UpdateAvailable:
    case State::Current:
        showUpdateInformation(state == State::UpdateAvailable);
        return;
    case State::Downloading:
        showDownloadStarted();
        return;
    case State::DownloadComplete:
        wzDownload->showComplete(m_session->globalVars().SetupFile);
        return;
    case State::Failed:
        showFailure();
        return;
    }
}

void TfrmMain::showFetching()
{
    m_checking = true;
    wzRetrieve->showChecking(serverOf(m_session->globalVars().XMLURL));
    Wizard->setActivePage(wzRetrieve);
}

void TfrmMain::showUpdateInformation(bool newer)
{
    m_checking = false;
    wzRetrieve->showInformation(serverOf(m_session->globalVars().XMLURL), m_session->pad(),
                                m_session->globalVars(), newer);
}

void TfrmMain::showDownloadStarted()
{
    const QStringList addresses = m_session->downloadAddresses();
    const QString first = addresses.isEmpty() ? m_session->globalVars().DownloadURL : addresses.first();
    wzDownload->showStarted(m_session->globalVars(), first);
    Wizard->setActivePage(wzDownload);
}

void TfrmMain::showFailure()
{
    wzRetrieve->stopActivity();
    wzDownload->stopActivity();
    Wizard->setActivePage(wzError);
    wzError->showMessage(failureText());
    m_checking = false;
}

QString TfrmMain::failureText() const
{
    FailureFacts facts;
    facts.message = m_session->errorText();
    facts.duringCheck = m_checking && !m_shuttingDown;
    if (facts.duringCheck) {
        facts.padAddress = displayAddress(qvx::withAssumedScheme(m_session->globalVars().XMLURL));
        // What arrived is still on disk when it could not be read as update information.
        QFile arrived(m_session->tempPadFile());
        if (!arrived.fileName().isEmpty() && arrived.open(QIODevice::ReadOnly))
            facts.padHead = arrived.read(4096);
    }
    return errorPageText(facts);
}

// ---- The handlers

void TfrmMain::wzWelcomeNextButtonClick(bool& Stop)
{
    if (Wizard->activePage() != wzWelcome)
        return;
    Stop = true;
    m_session->startCheck();
}

void TfrmMain::wzRetrieveNextButtonClick(bool& Stop)
{
    Stop = true;
    m_session->startDownload();
}

void TfrmMain::lblExecuteDLClick()
{
    UpdaterPlatformQt::openWithDefaultHandler(m_session->globalVars().SetupFile, this);
    ShutDownWizard();
}

void TfrmMain::WizardCancelButtonClick()
{
    // A download cancelled part-way whose part is kept for the next run says so on the error page, and
    // Finish ends the wizard from there; any other Cancel ends it at once.
    if (m_session->cancelDownloadKeepingPart())
        return;
    ShutDownWizard();
}

void TfrmMain::wzRetrieveFinishButtonClick(bool&)
{
    ShutDownWizard();
}

void TfrmMain::wzErrorFinishButtonClick(bool&)
{
    ShutDownWizard();
}

void TfrmMain::wzDownloadFinishButtonClick(bool&)
{
    ShutDownWizard();
}

void TfrmMain::ShutDownWizard()
{
    // An abort of a running transfer shows its message on the error page before this goes on.
    m_shuttingDown = true;
    m_session->shutDown();
    m_quit();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Closing from the title bar is no step of the wizard: transfers are dropped without their events.
    // Only the temporary PAD file goes; a partial download stays for the next run to replace.
    m_session->dropTransfers();
    event->accept();
}

} // namespace wrenlift
