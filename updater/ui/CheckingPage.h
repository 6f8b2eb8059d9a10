// The wizard's checking page (wzRetrieve): the installed version and the information URL, the signs of
// life of the PAD file's transfer, and then what the PAD file offers, with the news that an update is
// available or that the latest version is installed.
#pragma once

#include "updater/ui/FormPage.h"

class QFrame;
class QLabel;
class QProgressBar;

namespace wrenlift {

class LinkLabel;
class TransferActivity;
struct GlobalVars;
struct PadInfo;

class CheckingPage : public FormPage
{
    Q_OBJECT
public:
    explicit CheckingPage(WizardControl* wizard);

    void setQuietInterval(int milliseconds);

    // `url` is the information URL, ready for display.
    void showParameters(const QString& installedVersion, const QString& url);
    // The PAD file is on its way from `server`: only Cancel is left.
    void showChecking(const QString& server);
    void showProgress(int percent);
    // The PAD file from `server` was read: its facts, and the buttons that go on (Next when `newer`) or
    // end the wizard.
    void showInformation(const QString& server, const PadInfo& pad, const GlobalVars& vars, bool newer);
    // The check ended without its facts: the gauge stops where it stands.
    void stopActivity();

    void arrange() override;

protected:
    void arrangeContent() override;

private:
    void buildInformationPanel();
    void arrangeInformationPanel();
    void lblWebSiteClick();

    TransferActivity* m_activity = nullptr;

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
};

} // namespace wrenlift
