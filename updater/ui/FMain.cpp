#include "updater/ui/FMain.h"

#include "common/ElidedLabel.h"
#include "common/ScreenFit.h"
#include "common/base/WebAddress.h"
#include "updater/net/TransferText.h"
#include "updater/ui/ErrorPageText.h"
#include "updater/ui/FMainLayout.h"
#include "updater/ui/LinkLabel.h"
#include "updater/ui/MessageLabel.h"
#include "updater/ui/TransferActivity.h"
#include "updater/ui/UpdaterPlatformQt.h"
#include "updater/ui/WizardControl.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace wrenlift {

namespace {

using FMainLayout::outerSize;

const QString notAvailable = QStringLiteral("N/A");

enum Look : unsigned
{
    Plain = 0,
    Bold = 1,
    Blue = 2,
    Navy = 8,
    Underlined = 16, // with the hand cursor of a web link
};

void applyLook(QLabel* label, unsigned look)
{
    QFont f = label->font();
    f.setBold((look & Bold) != 0);
    f.setUnderline((look & Underlined) != 0);
    label->setFont(f);
    QColor color;
    if (look & Blue)
        color = Qt::blue;
    else if (look & Navy)
        color = QColor(0, 0, 0x80);
    if (color.isValid()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
    }
    if (look & Underlined)
        label->setCursor(Qt::PointingHandCursor);
}

template <typename Label = QLabel>
Label* makeLabel(QWidget* parent, const char* name, const QString& text, unsigned look = Plain)
{
    auto* label = new Label(text, parent);
    label->setObjectName(QLatin1String(name));
    // Texts come from the command line and the network: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    applyLook(label, look);
    return label;
}

template <typename Widget> Widget* named(QWidget* parent, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QProgressBar* makeGauge(QWidget* parent, const char* name)
{
    auto* gauge = named<QProgressBar>(parent, name);
    gauge->setRange(0, 100);
    gauge->setValue(0);
    gauge->setTextVisible(false);
    return gauge;
}

// A label that sizes itself to its text, as the form's labels do.
void setCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

QString orNotAvailable(const QString& value)
{
    return value.isEmpty() ? notAvailable : value;
}

FMainLayout::Place placeOf(const QWidget* widget)
{
    return FMainLayout::place(widget->objectName().toStdString());
}

// At its place from the table, with its size from the table where the table fixes one.
void putInPlace(QWidget* widget)
{
    const FMainLayout::Place place = placeOf(widget);
    widget->move(place.at);
    if (place.size.height() > 0)
        widget->setFixedSize(place.size);
}

// Captions in one column, each with its value beside it on the same row: the values' column starts at
// `valueX`, or further right when a caption is wider than the place the table leaves for it.
void placeRows(const QList<QLabel*>& captions, const QList<QLabel*>& values, int valueX)
{
    int right = 0;
    for (QLabel* caption : captions) {
        caption->adjustSize();
        right = std::max(right, caption->x() + caption->width());
    }
    const int x = std::max(valueX, right + FMainLayout::captionGap);
    for (qsizetype i = 0; i < values.size(); ++i) {
        values[i]->move(x, captions[i]->y());
        values[i]->adjustSize();
    }
}

// A message of its own that wraps at the page's right edge rather than running past it; `minimumWidth`
// is the width the table gives it (0 for none).
void fitMessage(QLabel* label, int pageWidth, int minimumWidth = 0)
{
    label->setWordWrap(false);
    label->adjustSize();
    const int room = pageWidth - FMainLayout::rightMargin - label->x();
    const int width = std::max(minimumWidth, label->width());
    if (width <= room) {
        label->resize(width, label->height());
        return;
    }
    label->setWordWrap(true);
    label->resize(room, label->heightForWidth(room));
}

// A value that may be longer than its room ends where the gauges end, and shows its middle elided.
void fitToContentRight(qvx::ElidedLabel* label)
{
    int x = label->x();
    for (const QWidget* parent = label->parentWidget(); parent && !qobject_cast<const WizardPage*>(parent);
         parent = parent->parentWidget())
        x += parent->x();
    label->setMaximumWidth(std::max(0, FMainLayout::contentRight - x));
    label->adjustSize();
}

// Controls that a larger font makes taller push the controls below them down by as much, column by
// column, so that nothing overlaps; at the font the table was drawn for nothing moves.
void pushApart(QWidget* page)
{
    QList<QWidget*> placed;
    for (QWidget* widget : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!placeOf(widget).name.empty())
            placed << widget;
    }
    std::stable_sort(placed.begin(), placed.end(), [](const QWidget* a, const QWidget* b) {
        return placeOf(a).at.y() < placeOf(b).at.y();
    });
    for (qsizetype i = 0; i < placed.size(); ++i) {
        QWidget* widget = placed[i];
        int y = widget->y();
        for (qsizetype j = 0; j < i; ++j) {
            const QWidget* above = placed[j];
            const bool sameColumn =
                above->x() < widget->x() + widget->width() && widget->x() < above->x() + above->width();
            if (sameColumn && placeOf(above).at.y() < placeOf(widget).at.y())
                y = std::max(y, above->y() + above->height());
        }
        widget->move(widget->x(), y);
    }
}

} // namespace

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
    connect(m_session, &UpdateSession::stateChanged, this, &TfrmMain::showState);
    connect(m_session, &UpdateSession::checkProgress, this, &TfrmMain::showCheckProgress);
    connect(m_session, &UpdateSession::downloadAddressChanged, this, &TfrmMain::showDownloadAddress);
    connect(m_session, &UpdateSession::downloadProgress, this, &TfrmMain::showDownloadProgress);
    connect(m_session, &UpdateSession::signatureChanged, this, &TfrmMain::showSignature);

    buildWizard();
    Wizard->setNaturalSize(outerSize);
    arrangePages();
    FormCreate(arguments);
}

TfrmMain::~TfrmMain()
{
    // The session may not report anything to a window that is going.
    disconnect(m_session, nullptr, this, nullptr);
}

void TfrmMain::setQuietInterval(int milliseconds)
{
    m_checkActivity->setQuietInterval(milliseconds);
    m_downloadActivity->setQuietInterval(milliseconds);
}

// ---- The window and its pages

void TfrmMain::buildWizard()
{
    Wizard = new WizardControl(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Wizard);

    const QPixmap icon(QStringLiteral(":/wrenlift/wrenlift-32.png"));
    const auto makePage = [&](const char* name, const QString& title, const QString& subtitle,
                              WizardPage::Buttons visible, WizardPage::Buttons enabled) {
        auto* page = new WizardPage(Wizard);
        page->setObjectName(QLatin1String(name));
        page->setTitle(title);
        page->setSubtitle(subtitle);
        page->setIcon(icon);
        page->setVisibleButtons(visible);
        page->setEnabledButtons(enabled);
        Wizard->addPage(page);
        return page;
    };
    const WizardPage::Buttons allButBack = WizardPage::AllButtons & ~WizardPage::Buttons(WizardPage::Back);
    const WizardPage::Buttons backNextCancel = WizardPage::Back | WizardPage::Next | WizardPage::Cancel;
    wzWelcome =
        makePage("wzWelcome", tr("Welcome"),
                 tr("Wrenlift is preparing to check for an updated version. Click the next button to begin."),
                 WizardPage::Next | WizardPage::Cancel, allButBack);
    wzRetrieve =
        makePage("wzRetrieve", tr("Checking for update"), tr("Wrenlift is checking for an updated version."),
                 backNextCancel | WizardPage::Finish, allButBack);
    wzError = makePage("wzError", tr("Update failed or aborted"),
                       tr("Wrenlift is unable to complete the update. Click finish to exit."), backNextCancel,
                       WizardPage::AllButtons);
    wzDownload = makePage("wzDownload", tr("Downloading update"),
                          tr("Wrenlift is downloading the latest update. Click cancel at any time to abort."),
                          backNextCancel, WizardPage::AllButtons);

    wzWelcome->setNextButtonHandler([this](bool& stop) { wzWelcomeNextButtonClick(stop); });
    wzRetrieve->setNextButtonHandler([this](bool& stop) { wzRetrieveNextButtonClick(stop); });
    wzRetrieve->setFinishButtonHandler([this](bool& stop) { wzRetrieveFinishButtonClick(stop); });
    wzError->setFinishButtonHandler([this](bool& stop) { wzErrorFinishButtonClick(stop); });
    wzDownload->setFinishButtonHandler([this](bool& stop) { wzDownloadFinishButtonClick(stop); });
    connect(Wizard, &WizardControl::cancelButtonClicked, this, &TfrmMain::WizardCancelButtonClick);

    buildWelcomePage();
    buildRetrievePage();
    buildErrorPage();
    buildDownloadPage();

    Wizard->setActivePage(wzWelcome);
    wzWelcome->setFocus();
}

void TfrmMain::buildWelcomePage()
{
    makeLabel(wzWelcome, "LabelProgramNameWC", tr("Program name:"));
    lblProgramNameWC = makeLabel<qvx::ElidedLabel>(wzWelcome, "lblProgramNameWC", notAvailable, Bold);
    makeLabel(wzWelcome, "LabelInstalledVersionWC", tr("Installed version:"));
    lblInstalledVersionWC =
        makeLabel<qvx::ElidedLabel>(wzWelcome, "lblInstalledVersionWC", notAvailable, Bold);
    makeLabel(wzWelcome, "LabelURLWC", tr("Information URL:"));
    lblURLWC = makeLabel<qvx::ElidedLabel>(wzWelcome, "lblURLWC", notAvailable, Bold | Blue);
    lblParams = makeLabel<MessageLabel>(wzWelcome, "lblParams", QString());
    lblParams->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblParams->setWordWrap(true);
}

void TfrmMain::buildRetrievePage()
{
    makeLabel(wzRetrieve, "JvLabel1", tr("Installed version:"));
    lblInstalledVersionCheck =
        makeLabel<qvx::ElidedLabel>(wzRetrieve, "lblInstalledVersionCheck", notAvailable, Bold);
    makeLabel(wzRetrieve, "JvLabel2", tr("Information URL:"));
    lblURLCheck = makeLabel<qvx::ElidedLabel>(wzRetrieve, "lblURLCheck", notAvailable, Bold | Blue);
    lnlXMLProgress =
        makeLabel<qvx::ElidedLabel>(wzRetrieve, "lnlXMLProgress", tr("Retrieving update information"));
    pbXML = makeGauge(wzRetrieve, "pbXML");
    m_checkActivity = new TransferActivity(lnlXMLProgress, pbXML, this);

    pnlUpdateInfo = named<QFrame>(wzRetrieve, "pnlUpdateInfo");
    pnlUpdateInfo->setFrameShape(QFrame::NoFrame);
    struct Row
    {
        const char* captionName;
        QString caption;
        const char* valueName;
        QLabel** value;
    };
    const Row rows[] = {
        {"LabelProgramName", tr("Program name:"), "lblProgramName", &lblProgramName},
        {"LabelProgramVersion", tr("Available version:"), "lblProgramVersion", &lblProgramVersion},
        {"LabelReleaseDate", tr("Release date:"), "lblReleaseDate", &lblReleaseDate},
        {"LabelFileName", tr("Installer file name:"), "lblFileName", &lblFileName},
        {"LabelFileSize", tr("File size:"), "lblFileSize", &lblFileSize},
    };
    for (const Row& row : rows) {
        makeLabel(pnlUpdateInfo, row.captionName, row.caption);
        *row.value = makeLabel<qvx::ElidedLabel>(pnlUpdateInfo, row.valueName, notAvailable, Bold);
    }
    makeLabel(pnlUpdateInfo, "LabelWebSite", tr("Web site:"));
    lblWebSite = makeLabel<LinkLabel>(pnlUpdateInfo, "lblWebSite", notAvailable, Bold | Blue | Underlined);
    lblWebSite->setFocusPolicy(Qt::StrongFocus);
    connect(lblWebSite, &LinkLabel::clicked, this, &TfrmMain::lblWebSiteClick);
    pnlUpdateInfo->hide();

    ImageReady = named<QLabel>(wzRetrieve, "ImageReady");
    ImageReady->setPixmap(QPixmap(QStringLiteral(":/wrenlift/wrenlift-32.png")));
    ImageReady->hide();

    lblAleadyUpdated =
        makeLabel(wzRetrieve, "lblAleadyUpdated",
                  tr("You already have the latest version installed. Click finish to exit."), Bold | Navy);
    lblAleadyUpdated->hide();
    lblUpdateAvailable =
        makeLabel(wzRetrieve, "lblUpdateAvailable",
                  tr("An updated version is available. Click next to start download."), Bold | Navy);
    lblUpdateAvailable->hide();
}

void TfrmMain::buildErrorPage()
{
    lblUpdateError = makeLabel<MessageLabel>(wzError, "lblUpdateError", QString());
    lblUpdateError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblUpdateError->setWordWrap(true);
}

void TfrmMain::buildDownloadPage()
{
    makeLabel(wzDownload, "JvLabel3", tr("Available version:"));
    lblAvailableVersionDL = makeLabel<qvx::ElidedLabel>(wzDownload, "lblAvailableVersionDL", notAvailable);
    makeLabel(wzDownload, "JvLabel6", tr("Download URL:"));
    // Shown as a link with its target, yet it opens nothing: the address is for reading only.
    lblDownloadURL = makeLabel<LinkLabel>(wzDownload, "lblDownloadURL", notAvailable, Blue | Underlined);
    makeLabel(wzDownload, "JvLabel4", tr("File name:"));
    lblFileNameDL = makeLabel<qvx::ElidedLabel>(wzDownload, "lblFileNameDL", notAvailable);
    lblProgressDL = makeLabel<qvx::ElidedLabel>(wzDownload, "lblProgressDL", tr("Download progress"));
    pbDownload = makeGauge(wzDownload, "pbDownload");
    m_downloadActivity = new TransferActivity(lblProgressDL, pbDownload, this);

    lblCompleteDL =
        makeLabel(wzDownload, "lblCompleteDL",
                  tr("Download complete. You can run the downloaded file by clicking the link below:"));
    lblCompleteDL->hide();
    lblExecuteDL = makeLabel<LinkLabel>(wzDownload, "lblExecuteDL", QString(), Blue | Underlined);
    lblExecuteDL->hide();
    // The one thing left to do once the download is complete: reachable with Tab, followed with Enter.
    lblExecuteDL->setFocusPolicy(Qt::StrongFocus);
    connect(lblExecuteDL, &LinkLabel::clicked, this, &TfrmMain::lblExecuteDLClick);
    lblSignatureDL = makeLabel(wzDownload, "lblSignatureDL", QString(), Bold | Navy);
    lblSignatureDL->hide();
}

void TfrmMain::arrangePages()
{
    for (WizardPage* page : {wzWelcome, wzRetrieve, wzError, wzDownload}) {
        for (QWidget* widget : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!placeOf(widget).name.empty())
                putInPlace(widget);
        }
    }
    const auto labels = [](QWidget* page, std::initializer_list<const char*> names) {
        QList<QLabel*> found;
        for (const char* name : names)
            found << page->findChild<QLabel*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        return found;
    };
    const int valueX = FMainLayout::place("lblProgramNameWC").at.x();
    placeRows(labels(wzWelcome, {"LabelProgramNameWC", "LabelInstalledVersionWC", "LabelURLWC"}),
              {lblProgramNameWC, lblInstalledVersionWC, lblURLWC}, valueX);
    placeRows(labels(wzRetrieve, {"JvLabel1", "JvLabel2"}), {lblInstalledVersionCheck, lblURLCheck}, valueX);
    placeRows(labels(wzDownload, {"JvLabel3", "JvLabel6", "JvLabel4"}),
              {lblAvailableVersionDL, lblDownloadURL, lblFileNameDL}, valueX);

    // The panel's rows, one below the other even where a larger font makes them taller than the table's.
    const QList<QLabel*> panelCaptions =
        labels(pnlUpdateInfo, {"LabelProgramName", "LabelProgramVersion", "LabelReleaseDate", "LabelFileName",
                               "LabelFileSize", "LabelWebSite"});
    int rowPitch = FMainLayout::panelRowPitch;
    for (QLabel* caption : panelCaptions) {
        caption->adjustSize();
        rowPitch = std::max(rowPitch, caption->height());
    }
    for (qsizetype row = 0; row < panelCaptions.size(); ++row)
        panelCaptions[row]->move(FMainLayout::panelCaptionX, int(row) * rowPitch);
    placeRows(panelCaptions,
              {lblProgramName, lblProgramVersion, lblReleaseDate, lblFileName, lblFileSize, lblWebSite},
              FMainLayout::panelValueX);
    const QSize panel = FMainLayout::place("pnlUpdateInfo").size;
    const QLabel* lastRow = panelCaptions.last();
    pnlUpdateInfo->setFixedSize(panel.width(), std::max(panel.height(), lastRow->y() + lastRow->height()));

    for (QLabel* label : {lnlXMLProgress, lblProgressDL, lblSignatureDL})
        label->adjustSize();
    const int pageWidth = outerSize.width();
    fitMessage(lblAleadyUpdated, pageWidth, FMainLayout::place("lblAleadyUpdated").size.width());
    fitMessage(lblUpdateAvailable, pageWidth, FMainLayout::place("lblUpdateAvailable").size.width());
    fitMessage(lblCompleteDL, pageWidth);

    for (qvx::ElidedLabel* label : findChildren<qvx::ElidedLabel*>())
        fitToContentRight(label);

    for (WizardPage* page : {wzWelcome, wzRetrieve, wzError, wzDownload})
        pushApart(page);
    // Shown in place of the other message, whichever way the rows were pushed.
    if (lblUpdateAvailable->isVisibleTo(wzRetrieve))
        lblUpdateAvailable->move(lblUpdateAvailable->x(), lblAleadyUpdated->y());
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
    lblParams->setText(m_session->echo());
    if (!known)
        return;
    const GlobalVars& vars = m_session->globalVars();
    setCaption(lblProgramNameWC,
               vars.ProgramName.isEmpty() ? tr("Unknown") : neutralisedText(vars.ProgramName));
    // Never a password on the screen, not even the user's own.
    const QString url = displayAddress(UpdateParameterReader::informationUrlText(vars.XMLURL));
    for (QLabel* label : {lblInstalledVersionWC, lblInstalledVersionCheck})
        setCaption(label, vars.InstalledVersion);
    for (QLabel* label : {lblURLWC, lblURLCheck})
        setCaption(label, url);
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
        m_checking = true;
        wzRetrieve->setEnabledButtons(WizardPage::Cancel);
        Wizard->setActivePage(wzRetrieve);
        m_checkActivity->start(serverOf(m_session->globalVars().XMLURL));
        return;
    case State::UpdateAvailable:
    case State::Current:
        showUpdateInformation(state == State::UpdateAvailable);
        return;
    case State::Downloading:
        showDownloadStarted();
        return;
    case State::DownloadComplete:
        showDownloadComplete();
        return;
    case State::Failed:
        showFailure();
        return;
    }
}

void TfrmMain::showFailure()
{
    m_checkActivity->stop(pbXML->value());
    m_downloadActivity->stop(pbDownload->value());
    Wizard->setActivePage(wzError);
    wzError->setVisibleButtons(WizardPage::Finish);
    lblUpdateError->setText(failureText());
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

void TfrmMain::showCheckProgress(int percent)
{
    m_checkActivity->arrived(percent);
    setCaption(lnlXMLProgress, tr("Retrieving update information"));
}

void TfrmMain::showUpdateInformation(bool newer)
{
    m_checking = false;
    m_checkActivity->stop(100);
    setCaption(lnlXMLProgress,
               tr("Update information received from %1.").arg(serverOf(m_session->globalVars().XMLURL)));
    wzRetrieve->setSubtitle(tr("Wrenlift has checked for an updated version."));
    const PadInfo& pad = m_session->pad();
    const GlobalVars& vars = m_session->globalVars();
    setCaption(lblProgramName, orNotAvailable(neutralisedText(pad.programName)));
    setCaption(lblProgramVersion, orNotAvailable(neutralisedText(vars.AvailableVersion)));
    setCaption(lblReleaseDate, pad.releaseDate
                                   ? QLocale::system().toString(*pad.releaseDate, QLocale::ShortFormat)
                                   : notAvailable);
    setCaption(lblFileName, neutralisedText(vars.SetupFileName));
    setCaption(lblFileSize, pad.fileSizeK.isEmpty() ? notAvailable
                                                    : neutralisedText(pad.fileSizeK) + QStringLiteral("KB"));
    setCaption(lblWebSite, orNotAvailable(displayAddress(pad.infoUrl)));
    lblWebSite->setLinkTarget(pad.infoUrl);
    pnlUpdateInfo->show();
    ImageReady->show();
    if (newer) {
        lblUpdateAvailable->move(lblUpdateAvailable->x(), lblAleadyUpdated->y());
        lblUpdateAvailable->show();
        wzRetrieve->setEnabledButtons(WizardPage::Next | WizardPage::Cancel);
        wzRetrieve->setVisibleButtons(WizardPage::Next | WizardPage::Cancel);
    } else {
        lblAleadyUpdated->show();
        wzRetrieve->setEnabledButtons(WizardPage::Finish);
        wzRetrieve->setVisibleButtons(WizardPage::Finish);
    }
}

void TfrmMain::lblWebSiteClick()
{
    // The address comes from the PAD file: only web addresses are handed to the desktop.
    const QUrl url = qvx::webUrl(lblWebSite->linkTarget(), QUrl::StrictMode);
    if (qvx::isWebAddress(url))
        QDesktopServices::openUrl(url);
}

void TfrmMain::showDownloadStarted()
{
    const GlobalVars& vars = m_session->globalVars();
    wzDownload->setVisibleButtons(WizardPage::Cancel);
    Wizard->setActivePage(wzDownload);
    setCaption(lblAvailableVersionDL, neutralisedText(vars.AvailableVersion));
    setCaption(lblDownloadURL, displayAddress(vars.DownloadURL));
    lblDownloadURL->setLinkTarget(vars.DownloadURL);
    setCaption(lblFileNameDL, neutralisedText(vars.SetupFileName));
    const QStringList addresses = m_session->downloadAddresses();
    m_downloadActivity->start(serverOf(addresses.isEmpty() ? vars.DownloadURL : addresses.first()));
}

void TfrmMain::showDownloadAddress(const QString& url)
{
    setCaption(lblDownloadURL, displayAddress(url));
    lblDownloadURL->setLinkTarget(url);
    m_downloadActivity->start(serverOf(url));
}

void TfrmMain::showDownloadProgress(int percent, const QString& text)
{
    m_downloadActivity->arrived(percent);
    setCaption(lblProgressDL, text);
}

void TfrmMain::showSignature(UpdateSession::Signature signature)
{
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

void TfrmMain::showDownloadComplete()
{
    m_downloadActivity->stop(100);
    // Only Finish and the link are left: nothing is downloading, nothing to cancel.
    wzDownload->setSubtitle(tr("Wrenlift has downloaded the update. Run it with the link below, or click "
                               "finish to exit."));
    lblCompleteDL->show();
    setCaption(lblExecuteDL, neutralisedText(m_session->globalVars().SetupFile));
    lblExecuteDL->show();
    wzDownload->setVisibleButtons(WizardPage::Finish);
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
