// The wizard's download page (wzDownload): the version, address and file name of the installer, the
// signs of life of its transfer, the publisher's signature, and once it is complete the link that runs it.
#pragma once

#include "updater/session/UpdateSession.h"
#include "updater/ui/FormPage.h"

class QLabel;
class QProgressBar;

namespace wrenlift {

class LinkLabel;
class TransferActivity;

class DownloadPage : public FormPage
{
    Q_OBJECT
public:
    explicit DownloadPage(WizardControl* wizard);

    void setQuietInterval(int milliseconds);

    // The installer's download starts from `url`: only Cancel is left.
    void showStarted(const GlobalVars& vars, const QString& url);
    // The download goes on from another address (a mirror).
    void showAddress(const QString& url);
    void showProgress(int percent, const QString& text);
    void showSignature(UpdateSession::Signature signature);
    // The installer at `setupFile` is complete: only Finish and the link that runs it are left.
    void showComplete(const QString& setupFile);
    // The download ended without the installer: the gauge stops where it stands.
    void stopActivity();

signals:
    // The user followed the link to run the installer.
    void runRequested();

protected:
    void arrangeContent() override;

private:
    TransferActivity* m_activity = nullptr;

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
