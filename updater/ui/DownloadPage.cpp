/*
 * Builds the download page's controls once and then shows each stage of the installer's transfer
 * as the window passes it on. showStarted fills the version, address and file name and starts the
 * activity for the address's server; showAddress moves the address and activity to another server;
 * showProgress feeds the gauge and its text. showComplete or stopActivity end the activity. The
 * completion message, the run link and the signature line start hidden and appear only through
 * showComplete or showSignature, and arrangeContent lines the caption and value rows up with the
 * other pages.
 */
#include "updater/ui/DownloadPage.h"

#include "common/ElidedLabel.h"
#include "updater/net/TransferText.h"
#include "updater/ui/FMainLayout.h"
#include "updater/ui/LinkLabel.h"
#include "updater/ui/PageParts.h"
#include "updater/ui/TransferActivity.h"

#include <QProgressBar>

namespace wrenlift {

using namespace PageParts;

DownloadPage::DownloadPage(WizardControl* wizard)
    : FormPage(wizard, {"wzDownload", tr("Downloading update"),
                        tr("Wrenlift is downloading the latest update. Click cancel at any time to abort."),
                        Back | Next | Cancel, AllButtons})
{
    makeLabel(this, "JvLabel3", tr("Available version:"));
    lblAvailableVersionDL = makeLabel<qvx::ElidedLabel>(this, "lblAvailableVersionDL", notAvailable());
    makeLabel(this, "JvLabel6", tr("Download URL:"));
    // Shown as a link with its target, yet it opens nothing: the address is for reading only.
    lblDownloadURL = makeLabel<LinkLabel>(this, "lblDownloadURL", notAvailable(), Blue | Underlined);
    makeLabel(this, "JvLabel4", tr("File name:"));
    lblFileNameDL = makeLabel<qvx::ElidedLabel>(this, "lblFileNameDL", notAvailable());
    lblProgressDL = makeLabel<qvx::ElidedLabel>(this, "lblProgressDL", tr("Download progress"));
    pbDownload = makeGauge(this, "pbDownload");
    // The activity drives the progress label and the gauge together; showProgress also writes that
    // label's caption itself.
    m_activity = new TransferActivity(lblProgressDL, pbDownload, this);

    lblCompleteDL =
        makeLabel(this, "lblCompleteDL",
                  tr("Download complete. You can run the downloaded file by clicking the link below:"));
    // Hidden until showComplete, together with the run link below.
    lblCompleteDL->hide();
    lblExecuteDL = makeLabel<LinkLabel>(this, "lblExecuteDL", QString(), Blue | Underlined);
    lblExecuteDL->hide();
    // The one thing left to do once the download is complete: reachable with Tab, followed with Enter.
    lblExecuteDL->setFocusPolicy(Qt::StrongFocus);
    // A click only re-emits runRequested; what runs, and how, is the window's choice.
    connect(lblExecuteDL, &LinkLabel::clicked, this, &DownloadPage::runRequested);
    lblSignatureDL = makeLabel(this, "lblSignatureDL", QString(), Bold | Navy);
    // Hidden until showSignature reports Checking.
    lblSignatureDL->hide();
}

void DownloadPage::setQuietInterval(int milliseconds)
{
    m_activity->setQuietInterval(milliseconds);
}

void DownloadPage::showStarted(const GlobalVars& vars, const QString& url)
{
    // While the transfer runs Cancel is the only button; showComplete later swaps in Finish.
    setVisibleButtons(Cancel);
    // Text from the update information passes through neutralisedText. The address caption is
    // built by displayAddress, while the link target keeps the address as given.
    setCaption(lblAvailableVersionDL, neutralisedText(vars.AvailableVersion));
    setCaption(lblDownloadURL, displayAddress(vars.DownloadURL));
    lblDownloadURL->setLinkTarget(vars.DownloadURL);
    setCaption(lblFileNameDL, neutralisedText(vars.SetupFileName));
    // Activity is keyed to the server of `url`, which the window takes from the session's first
    // download address and which may differ from vars.DownloadURL.
    m_activity->start(serverOf(url));
}

void DownloadPage::showAddress(const QString& url)
{
    setCaption(lblDownloadURL, displayAddress(url));
    lblDownloadURL->setLinkTarget(url);
    // Restarted, so the activity names the new server rather than the one that stopped answering.
    m_activity->start(serverOf(url));
}

void DownloadPage::showProgress(int percent, const QString& text)
{
    // Each report counts as a sign of life, and the session's text replaces the caption.
    m_activity->arrived(percent);
    setCaption(lblProgressDL, text);
}

void DownloadPage::showSignature(UpdateSession::Signature signature)
{
    // Checking is the only case that shows the line. Signed changes the caption of a line that
    // Checking already showed, and Refused hides it.
    switch (signature) {
    case UpdateSession::Signature::Checking:
        setCaption(lblSignatureDL, tr("Checking the publisher's signature..."));
        lblSignatureDL->show();
        return;
    case UpdateSession::Signature::Signed:
        setCaption(lblSignatureDL, tr("Signed by the publisher"));
        return;
    case UpdateSession::Signature::Refused:
        lblSignatureDL->hide();
        return;
    }
}

void DownloadPage::showComplete(const QString& setupFile)
{
    // The gauge ends full whatever percent was last reported.
    m_activity->stop(100);
    setSubtitle(
        tr("Wrenlift has downloaded the update. Run it with the link below, or click finish to exit."));
    lblCompleteDL->show();
    // The link's caption is the installer's path, passed through neutralisedText like the other
    // values.
    setCaption(lblExecuteDL, neutralisedText(setupFile));
    lblExecuteDL->show();
    setVisibleButtons(Finish);
}

void DownloadPage::stopActivity()
{
    // Stops at the gauge's present value, so a failed transfer leaves the bar where it stood
    // instead of filling it.
    m_activity->stop(pbDownload->value());
}

void DownloadPage::arrangeContent()
{
    // Values start at lblProgramNameWC's x in the table (128), the same column as the welcome
    // page's values.
    placeRows(labels(this, {"JvLabel3", "JvLabel6", "JvLabel4"}),
              {lblAvailableVersionDL, lblDownloadURL, lblFileNameDL},
              FMainLayout::place("lblProgramNameWC").at.x());
    // These sit in the table with size 0, so they take their size from their text.
    for (QLabel* label : {lblProgressDL, lblSignatureDL})
        label->adjustSize();
    // Wrapped against the window's outer width, 640 in the table.
    fitMessage(lblCompleteDL, FMainLayout::outerSize.width());
}

} // namespace wrenlift
