/*
 * Builds and lays out the wizard page that shows the PAD file's check. It shows the installed
 * version and information URL, drives a progress label and gauge through a TransferActivity while
 * the transfer runs, and then fills a panel of the PAD file's facts. Only one of two messages is
 * shown: update available (Next and Cancel) or already current (Finish). Layout runs through
 * FormPage's arrange(), which this page extends to keep the shown message in one place and to
 * stretch panel rows for larger fonts.
 */
#include "updater/ui/CheckingPage.h"

#include "common/ElidedLabel.h"
#include "common/base/WebAddress.h"
#include "updater/net/TransferText.h"
#include "updater/params/GlobalVars.h"
#include "updater/params/PadReader.h"
#include "updater/ui/FMainLayout.h"
#include "updater/ui/LinkLabel.h"
#include "updater/ui/PageParts.h"
#include "updater/ui/TransferActivity.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLocale>
#include <QProgressBar>
#include <QUrl>
#include <algorithm>

namespace wrenlift {

using namespace PageParts;

// The last value passed to FormPage is every button but Back.
CheckingPage::CheckingPage(WizardControl* wizard)
    : FormPage(wizard,
               {"wzRetrieve", tr("Checking for update"), tr("Wrenlift is checking for an updated version."),
                Back | Next | Cancel | Finish, AllButtons & ~Buttons(Back)})
{
    makeLabel(this, "JvLabel1", tr("Installed version:"));
    lblInstalledVersionCheck =
        makeLabel<qvx::ElidedLabel>(this, "lblInstalledVersionCheck", notAvailable(), Bold);
    makeLabel(this, "JvLabel2", tr("Information URL:"));
    lblURLCheck = makeLabel<qvx::ElidedLabel>(this, "lblURLCheck", notAvailable(), Bold | Blue);
    lnlXMLProgress = makeLabel<qvx::ElidedLabel>(this, "lnlXMLProgress", tr("Retrieving update information"));
    pbXML = makeGauge(this, "pbXML");
    // The activity owns the animation of lnlXMLProgress and pbXML; the page only starts, feeds and
    // stops it.
    m_activity = new TransferActivity(lnlXMLProgress, pbXML, this);

    buildInformationPanel();

    // The image and both messages stay hidden until showInformation() decides the outcome.
    ImageReady = named<QLabel>(this, "ImageReady");
    ImageReady->setPixmap(QPixmap(QStringLiteral(":/wrenlift/wrenlift-32.png")));
    ImageReady->hide();

    lblAleadyUpdated =
        makeLabel(this, "lblAleadyUpdated",
                  tr("You already have the latest version installed. Click finish to exit."), Bold | Navy);
    lblAleadyUpdated->hide();
    lblUpdateAvailable =
        makeLabel(this, "lblUpdateAvailable",
                  tr("An updated version is available. Click next to start download."), Bold | Navy);
    lblUpdateAvailable->hide();
}

void CheckingPage::buildInformationPanel()
{
    pnlUpdateInfo = named<QFrame>(this, "pnlUpdateInfo");
    pnlUpdateInfo->setFrameShape(QFrame::NoFrame);
    struct Row
    {
        const char* captionName;
        QString caption;
        const char* valueName;
        QLabel** value;
    };
    // Each row holds the address of its member pointer, so the loop below fills those fields. The
    // order matches the caption list in arrangeInformationPanel().
    const Row rows[] = {
        {"LabelProgramName", tr("Program name:"), "lblProgramName", &lblProgramName},
        {"LabelProgramVersion", tr("Available version:"), "lblProgramVersion", &lblProgramVersion},
        {"LabelReleaseDate", tr("Release date:"), "lblReleaseDate", &lblReleaseDate},
        {"LabelFileName", tr("Installer file name:"), "lblFileName", &lblFileName},
        {"LabelFileSize", tr("File size:"), "lblFileSize", &lblFileSize},
    };
    for (const Row& row : rows) {
        makeLabel(pnlUpdateInfo, row.captionName, row.caption);
        *row.value = makeLabel<qvx::ElidedLabel>(pnlUpdateInfo, row.valueName, notAvailable(), Bold);
    }
    // The web site row is built apart from the others because it is a LinkLabel with a click
    // handler.
    makeLabel(pnlUpdateInfo, "LabelWebSite", tr("Web site:"));
    lblWebSite = makeLabel<LinkLabel>(pnlUpdateInfo, "lblWebSite", notAvailable(), Bold | Blue | Underlined);
    lblWebSite->setFocusPolicy(Qt::StrongFocus);
    connect(lblWebSite, &LinkLabel::clicked, this, &CheckingPage::lblWebSiteClick);
    pnlUpdateInfo->hide();
}

void CheckingPage::setQuietInterval(int milliseconds)
{
    m_activity->setQuietInterval(milliseconds);
}

void CheckingPage::showParameters(const QString& installedVersion, const QString& url)
{
    setCaption(lblInstalledVersionCheck, installedVersion);
    setCaption(lblURLCheck, url);
}

void CheckingPage::showChecking(const QString& server)
{
    // While the transfer runs only Cancel is usable.
    setEnabledButtons(Cancel);
    m_activity->start(server);
}

void CheckingPage::showProgress(int percent)
{
    m_activity->arrived(percent);
    // Each arrival sets the retrieving caption again, replacing whatever text the label was given
    // since.
    setCaption(lnlXMLProgress, tr("Retrieving update information"));
}

void CheckingPage::stopActivity()
{
    // The gauge is frozen at its current value rather than filled, since no facts arrived.
    m_activity->stop(pbXML->value());
}

void CheckingPage::showInformation(const QString& server, const PadInfo& pad, const GlobalVars& vars,
                                   bool newer)
{
    // A received file fills the gauge to 100 whatever the last reported percent was.
    m_activity->stop(100);
    setCaption(lnlXMLProgress, tr("Update information received from %1.").arg(server));
    setSubtitle(tr("Wrenlift has checked for an updated version."));
    setCaption(lblProgramName, orNotAvailable(neutralisedText(pad.programName)));
    setCaption(lblProgramVersion, orNotAvailable(neutralisedText(vars.AvailableVersion)));
    // The release date is optional in the PAD data and is shown in the system locale's short
    // format.
    setCaption(lblReleaseDate, pad.releaseDate
                                   ? QLocale::system().toString(*pad.releaseDate, QLocale::ShortFormat)
                                   : notAvailable());
    setCaption(lblFileName, neutralisedText(vars.SetupFileName));
    // The size is shown as given with "KB" appended, e.g. "2048" becomes "2048KB"; an empty field
    // shows the not-available text.
    setCaption(lblFileSize, pad.fileSizeK.isEmpty() ? notAvailable()
                                                    : neutralisedText(pad.fileSizeK) + QStringLiteral("KB"));
    // The label shows a display form of the address, while the raw PAD address is kept as the link
    // target and only checked when clicked.
    setCaption(lblWebSite, orNotAvailable(displayAddress(pad.infoUrl)));
    lblWebSite->setLinkTarget(pad.infoUrl);
    pnlUpdateInfo->show();
    ImageReady->show();
    if (newer) {
        // The update message takes the already-updated message's spot, since only one of them is
        // shown.
        lblUpdateAvailable->move(lblUpdateAvailable->x(), lblAleadyUpdated->y());
        lblUpdateAvailable->show();
        setEnabledButtons(Next | Cancel);
        setVisibleButtons(Next | Cancel);
    } else {
        lblAleadyUpdated->show();
        setEnabledButtons(Finish);
        setVisibleButtons(Finish);
    }
}

void CheckingPage::lblWebSiteClick()
{
    // The address comes from the PAD file: only web addresses are handed to the desktop.
    const QUrl url = qvx::webUrl(lblWebSite->linkTarget(), QUrl::StrictMode);
    // Anything that does not parse strictly as a web address is dropped without opening.
    if (qvx::isWebAddress(url))
        QDesktopServices::openUrl(url);
}

void CheckingPage::arrange()
{
    // The base arrangement may move the rows, so the message is moved into place again afterwards.
    FormPage::arrange();
    // Shown in place of the other message, whichever way the rows were pushed.
    if (lblUpdateAvailable->isVisibleTo(this))
        lblUpdateAvailable->move(lblUpdateAvailable->x(), lblAleadyUpdated->y());
}

void CheckingPage::arrangeContent()
{
    // The two top values line up with the panel's value column, taken from the lblProgramNameWC
    // place.
    placeRows(labels(this, {"JvLabel1", "JvLabel2"}), {lblInstalledVersionCheck, lblURLCheck},
              FMainLayout::place("lblProgramNameWC").at.x());
    arrangeInformationPanel();
    lnlXMLProgress->adjustSize();
    const int pageWidth = FMainLayout::outerSize.width();
    fitMessage(lblAleadyUpdated, pageWidth, FMainLayout::place("lblAleadyUpdated").size.width());
    fitMessage(lblUpdateAvailable, pageWidth, FMainLayout::place("lblUpdateAvailable").size.width());
}

// The panel's rows, one below the other even where a larger font makes them taller than the table's.
void CheckingPage::arrangeInformationPanel()
{
    const QList<QLabel*> captions =
        labels(pnlUpdateInfo, {"LabelProgramName", "LabelProgramVersion", "LabelReleaseDate", "LabelFileName",
                               "LabelFileSize", "LabelWebSite"});
    // The pitch is the larger of the table's pitch and the tallest caption: with a pitch of 20 and
    // a caption 24 high, the rows sit at 0, 24, 48, 72, 96 and 120.
    int rowPitch = FMainLayout::panelRowPitch;
    for (QLabel* caption : captions) {
        caption->adjustSize();
        rowPitch = std::max(rowPitch, caption->height());
    }
    for (qsizetype row = 0; row < captions.size(); ++row)
        captions[row]->move(FMainLayout::panelCaptionX, int(row) * rowPitch);
    placeRows(captions,
              {lblProgramName, lblProgramVersion, lblReleaseDate, lblFileName, lblFileSize, lblWebSite},
              FMainLayout::panelValueX);
    const QSize panel = FMainLayout::place("pnlUpdateInfo").size;
    const QLabel* lastRow = captions.last();
    // The panel keeps its designed size unless the last row reaches lower. In the example above it
    // reaches 120+24=144.
    pnlUpdateInfo->setFixedSize(panel.width(), std::max(panel.height(), lastRow->y() + lastRow->height()));
}

} // namespace wrenlift
