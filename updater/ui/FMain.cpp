#include "FMain.h"

#include "FileNameCheck.h"
#include "HttpClient.h"
#include "InstallerDownload.h"
#include "LinkLabel.h"
#include "PadReader.h"
#include "ScreenFit.h"
#include "SizeText.h"
#include "TransferText.h"
#include "UpdaterPlatformQt.h"
#include "VersionCompare.h"
#include "WebPageSniff.h"
#include "WizardControl.h"
#include "common/base/WebAddress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdint>
#include <limits>

namespace {

constexpr QSize OuterSize{640, 480};
const QString NotAvailable = QStringLiteral("N/A");

enum Look : unsigned
{
    Plain = 0,
    Bold = 1,
    Blue = 2,
    Red = 4,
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
    else if (look & Red)
        color = Qt::red;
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
Label* makeLabel(QWidget* parent, const char* name, const QString& text, QPoint at, unsigned look = Plain)
{
    auto* label = new Label(text, parent);
    label->setObjectName(QLatin1String(name));
    // Texts come from the command line and the network: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    applyLook(label, look);
    label->move(at);
    label->adjustSize();
    return label;
}

// A label that sizes itself to its text, as the form's labels do.
void setCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

QString orNotAvailable(const QString& value)
{
    return value.isEmpty() ? NotAvailable : value;
}

QString sizeText(qint64 size, const QLocale& locale)
{
    const std::string text =
        BytesToSizeStr(size, locale.groupSeparator().toStdString(), locale.decimalPoint().toStdString());
    return QString::fromStdString(text);
}

} // namespace

TfrmMain::TfrmMain(QNetworkAccessManager* manager, const QStringList& arguments,
                   UpdateEnvironment environment, QWidget* parent)
    : QWidget(parent), m_reader(m_vars, *this, std::move(environment)), m_arguments(arguments),
      m_quit([] { QCoreApplication::quit(); })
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
    setFixedSize(qvx::fitToScreen(this, OuterSize));

    HTTPXML = new HttpClient(manager, this);
    HTTPXML->setObjectName(QStringLiteral("HTTPXML"));
    m_download = new InstallerDownload(manager, this);
    HTTPSetup = &m_download->client();
    HTTPSetup->setObjectName(QStringLiteral("HTTPSetup"));
    for (HttpClient* client : {HTTPXML, HTTPSetup})
        client->setAgent(QStringLiteral("Wrenlift"));
    connect(HTTPXML, &HttpClient::progress, this, &TfrmMain::HTTPXMLProgress);
    connect(HTTPXML, &HttpClient::done, this, &TfrmMain::HTTPXMLDone);
    // No server may fill the temporary folder: a PAD file longer than the reader takes is refused early.
    HTTPXML->setMaximumSize(maxPadFileBytes);
    connect(HTTPXML, &HttpClient::tooLarge, this, &TfrmMain::HTTPXMLTooLarge);
    connect(HTTPXML, &HttpClient::finished, this, &TfrmMain::onPadTransferFinished);
    connectClient(HTTPXML);
    // The download's failures end on the error page only once every address has failed.
    connect(m_download, &InstallerDownload::progress, this, &TfrmMain::HTTPSetupProgress);
    connect(m_download, &InstallerDownload::attemptStarted, this, &TfrmMain::onDownloadAttempt);
    connect(m_download, &InstallerDownload::finished, this, &TfrmMain::onDownloadFinished);
    // With a publisher's key, a download gets its name only once its signature has passed.
    m_signatureCheck = new wrenlift::InstallerSignatureCheck(manager, this);
    m_signatureCheck->setObjectName(QStringLiteral("SignatureCheck"));
    m_signatureCheck->client().setAgent(QStringLiteral("Wrenlift"));
    connect(m_signatureCheck, &wrenlift::InstallerSignatureCheck::finished, this,
            &TfrmMain::onSignatureChecked);
    m_download->setVerifier(
        [this](const QString& file, const QString& url, InstallerDownload::VerificationAnswer answer) {
            verifyDownload(file, url, std::move(answer));
        });
    // While a download stalls no progress comes, yet the time left must not stand still.
    m_progressRefresh = new QTimer(this);
    m_progressRefresh->setInterval(1000);
    connect(m_progressRefresh, &QTimer::timeout, this, &TfrmMain::showDownloadProgress);

    buildWizard();
    Wizard->setNaturalSize(OuterSize);
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    disconnectClients();
    removeTempPadFile();
}

void TfrmMain::connectClient(HttpClient* client)
{
    connect(client, &HttpClient::anyError, this, &TfrmMain::HTTPXMLAnyError);
    connect(client, &HttpClient::aborted, this, &TfrmMain::HTTPXMLAborted);
    connect(client, &HttpClient::connLost, this, &TfrmMain::HTTPXMLConnLost);
    connect(client, &HttpClient::hostUnreachable, this, &TfrmMain::HTTPXMLHostUnreachable);
    connect(client, &HttpClient::httpError, this, &TfrmMain::HTTPXMLHTTPError);
    connect(client, &HttpClient::certificateError, this, &TfrmMain::HTTPXMLCertificateError);
}

void TfrmMain::disconnectClients()
{
    if (HTTPXML)
        disconnect(HTTPXML, nullptr, this, nullptr);
    if (m_download)
        disconnect(m_download, nullptr, this, nullptr);
    if (m_signatureCheck)
        disconnect(m_signatureCheck, nullptr, this, nullptr);
}

void TfrmMain::setTransferTimeout(int milliseconds)
{
    HTTPXML->setInactivityTimeout(milliseconds);
    HTTPSetup->setInactivityTimeout(milliseconds);
    m_signatureCheck->client().setInactivityTimeout(milliseconds);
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
    makeLabel(wzWelcome, "LabelProgramNameWC", tr("Program name:"), {32, 87});
    lblProgramNameWC = makeLabel(wzWelcome, "lblProgramNameWC", NotAvailable, {128, 87}, Bold);
    makeLabel(wzWelcome, "LabelInstalledVersionWC", tr("Installed version:"), {32, 103});
    lblInstalledVersionWC = makeLabel(wzWelcome, "lblInstalledVersionWC", NotAvailable, {128, 103}, Bold);
    makeLabel(wzWelcome, "LabelURLWC", tr("Information URL:"), {32, 119});
    lblURLWC = makeLabel(wzWelcome, "lblURLWC", NotAvailable, {128, 119}, Bold | Blue);
    lblParams = makeLabel(wzWelcome, "lblParams", QString(), {32, 164});
    lblParams->setFixedSize(513, 205);
    lblParams->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblParams->setWordWrap(true);
}

void TfrmMain::buildRetrievePage()
{
    makeLabel(wzRetrieve, "JvLabel1", tr("Installed version:"), {32, 87});
    lblInstalledVersionCheck =
        makeLabel(wzRetrieve, "lblInstalledVersionCheck", NotAvailable, {128, 87}, Bold);
    makeLabel(wzRetrieve, "JvLabel2", tr("Information URL:"), {32, 103});
    lblURLCheck = makeLabel(wzRetrieve, "lblURLCheck", NotAvailable, {128, 103}, Bold | Blue);
    makeLabel(wzRetrieve, "lnlXMLProgress", tr("Retrieving update information"), {32, 148});

    pbXML = new QProgressBar(wzRetrieve);
    pbXML->setObjectName(QStringLiteral("pbXML"));
    pbXML->setRange(0, 100);
    pbXML->setValue(0);
    pbXML->setTextVisible(false);
    pbXML->setGeometry(32, 164, 568, 17);

    pnlUpdateInfo = new QFrame(wzRetrieve);
    pnlUpdateInfo->setObjectName(QStringLiteral("pnlUpdateInfo"));
    pnlUpdateInfo->setFrameShape(QFrame::NoFrame);
    pnlUpdateInfo->setGeometry(32, 213, 568, 93);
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
    int y = 0;
    for (const Row& row : rows) {
        makeLabel(pnlUpdateInfo, row.captionName, row.caption, {0, y});
        *row.value = makeLabel(pnlUpdateInfo, row.valueName, NotAvailable, {96, y}, Bold);
        y += 16;
    }
    makeLabel(pnlUpdateInfo, "LabelWebSite", tr("Web site:"), {0, y});
    lblWebSite =
        makeLabel<LinkLabel>(pnlUpdateInfo, "lblWebSite", NotAvailable, {96, y}, Bold | Blue | Underlined);
    connect(lblWebSite, &LinkLabel::clicked, this, &TfrmMain::lblWebSiteClick);
    pnlUpdateInfo->hide();

    ImageReady = new QLabel(wzRetrieve);
    ImageReady->setObjectName(QStringLiteral("ImageReady"));
    ImageReady->setPixmap(QPixmap(QStringLiteral(":/wrenlift/wrenlift-32.png")));
    ImageReady->setGeometry(32, 338, 32, 32);
    ImageReady->hide();

    lblAleadyUpdated = makeLabel(wzRetrieve, "lblAleadyUpdated",
                                 tr("You already have the latest version installed. Click finish to exit."),
                                 {128, 338}, Bold | Red);
    lblAleadyUpdated->resize(std::max(393, lblAleadyUpdated->width()), lblAleadyUpdated->height());
    lblAleadyUpdated->hide();
    lblUpdateAvailable = makeLabel(wzRetrieve, "lblUpdateAvailable",
                                   tr("An updated version is available. Click next to start download."),
                                   {128, 362}, Bold | Navy);
    lblUpdateAvailable->resize(std::max(401, lblUpdateAvailable->width()), lblUpdateAvailable->height());
    lblUpdateAvailable->hide();
}

void TfrmMain::buildErrorPage()
{
    lblUpdateError = makeLabel(wzError, "lblUpdateError", QString(), {32, 87});
    lblUpdateError->setFixedSize(561, 258);
    lblUpdateError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblUpdateError->setWordWrap(true);
}

void TfrmMain::buildDownloadPage()
{
    makeLabel(wzDownload, "JvLabel3", tr("Available version:"), {32, 87});
    lblAvailableVersionDL = makeLabel(wzDownload, "lblAvailableVersionDL", NotAvailable, {128, 87});
    makeLabel(wzDownload, "JvLabel6", tr("Download URL:"), {32, 103});
    // Shown as a link with its target, yet it opens nothing: the address is for reading only.
    lblDownloadURL =
        makeLabel<LinkLabel>(wzDownload, "lblDownloadURL", NotAvailable, {128, 103}, Blue | Underlined);
    makeLabel(wzDownload, "JvLabel4", tr("File name:"), {32, 119});
    lblFileNameDL = makeLabel(wzDownload, "lblFileNameDL", NotAvailable, {128, 119});
    lblProgressDL = makeLabel(wzDownload, "lblProgressDL", tr("Download progress"), {32, 164});

    pbDownload = new QProgressBar(wzDownload);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setRange(0, 100);
    pbDownload->setValue(0);
    pbDownload->setTextVisible(false);
    pbDownload->setGeometry(32, 180, 568, 17);

    lblCompleteDL = makeLabel(
        wzDownload, "lblCompleteDL",
        tr("Download complete. You can run the downloaded file by clicking the link below:"), {32, 229});
    lblCompleteDL->hide();
    lblExecuteDL = makeLabel<LinkLabel>(wzDownload, "lblExecuteDL", QString(), {32, 253}, Blue | Underlined);
    lblExecuteDL->hide();
    connect(lblExecuteDL, &LinkLabel::clicked, this, &TfrmMain::lblExecuteDLClick);
    lblSignatureDL = makeLabel(wzDownload, "lblSignatureDL", QString(), {32, 277}, Bold | Navy);
    lblSignatureDL->hide();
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
    Wizard->setNaturalSize(OuterSize - frame);
    setFixedSize(qvx::fitToScreen(this, OuterSize - frame));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        const QSize outer = size() + frame;
        move(std::max(area.left(), area.center().x() - outer.width() / 2),
             std::max(area.top(), area.center().y() - outer.height() / 2));
    }
}

// ---- Parameters

void TfrmMain::appendEcho(const QString& text)
{
    // Collected and shown once the parameters are read: a label laid out again for every line of a
    // long options file would make reading it take the square of its length.
    if (!m_echo.isEmpty())
        m_echo += QStringLiteral("\r\n");
    m_echo += text;
    m_echoShown = false;
}

QString TfrmMain::echoText() const
{
    return m_echo;
}

void TfrmMain::setEchoText(const QString& text)
{
    m_echo = text;
    m_echoShown = false;
}

void TfrmMain::showEcho()
{
    if (!m_echoShown)
        lblParams->setText(m_echo);
    m_echoShown = true;
}

void TfrmMain::showError(const QString& message)
{
    Wizard->setActivePage(wzError);
    wzError->setVisibleButtons(WizardPage::Finish);
    lblUpdateError->setText(message);
}

void TfrmMain::FormCreate()
{
    const bool known = m_reader.readAll(m_arguments);
    showEcho();
    if (!known)
        return;
    setCaption(lblProgramNameWC,
               m_vars.ProgramName.isEmpty() ? tr("Unknown") : neutralisedText(m_vars.ProgramName));
    // Never a password on the screen, not even the user's own.
    const QString url = displayAddress(UpdateParameterReader::informationUrlText(m_vars.XMLURL));
    for (QLabel* label : {lblInstalledVersionWC, lblInstalledVersionCheck})
        setCaption(label, m_vars.InstalledVersion);
    for (QLabel* label : {lblURLWC, lblURLCheck})
        setCaption(label, url);
}

// ---- The check

void TfrmMain::wzWelcomeNextButtonClick(bool& Stop)
{
    if (Wizard->activePage() != wzWelcome)
        return;
    HTTPXML->setUrl(m_vars.XMLURL);
    m_tempPadFile = MakeTempFileName(QStringLiteral("XML"));
    HTTPXML->setOutputFileName(m_tempPadFile);
    HTTPXML->read();
    wzRetrieve->setEnabledButtons(WizardPage::Cancel);
    Stop = true;
    Wizard->setActivePage(wzRetrieve);
}

QString TfrmMain::MakeTempFileName(const QString& extension)
{
    const QString suffix = extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension;
    const QString folder = UpdaterPlatformQt::tempFolder();
    // The file is created here, exclusively, so that nothing planted under a guessed name in a shared
    // folder (a file or a link) is ever written through. A taken name is drawn again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name;
        for (int i = 0; i < 8; ++i)
            name += QChar(u'A' + QRandomGenerator::system()->bounded(26));
        const QString path = folder + name + suffix;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        const QFileInfo taken(path);
        if (!taken.exists() && !taken.isSymLink())
            break; // the folder refuses new files: no name will do
    }
    return QString(); // the transfer then fails with "An unknown error occurred."
}

void TfrmMain::HTTPXMLProgress(const HttpProgress& progress)
{
    pbXML->setValue(progress.percentsDone);
}

void TfrmMain::HTTPXMLDone(const QString&, qint64)
{
    m_padDocument = HTTPXML->outputFileName();
    const PadReadResult result = readPadFile(m_padDocument);
    if (!result.info) {
        showError(result.error);
        return;
    }
    const PadInfo& pad = *result.info;
    setCaption(lblProgramName, orNotAvailable(neutralisedText(pad.programName)));
    setCaption(lblProgramVersion, orNotAvailable(neutralisedText(pad.programVersion)));
    m_vars.AvailableVersion = pad.programVersion;
    setCaption(lblReleaseDate, pad.releaseDate
                                   ? QLocale::system().toString(*pad.releaseDate, QLocale::ShortFormat)
                                   : NotAvailable);
    setCaption(lblFileName, neutralisedText(pad.setupFileName));
    m_vars.SetupFileName = pad.setupFileName;
    setCaption(lblFileSize, pad.fileSizeK.isEmpty() ? NotAvailable
                                                    : neutralisedText(pad.fileSizeK) + QStringLiteral("KB"));
    setCaption(lblWebSite, orNotAvailable(displayAddress(pad.infoUrl)));
    lblWebSite->setLinkTarget(pad.infoUrl);
    m_vars.DownloadURL = pad.downloadUrl;
    // Relative addresses point into the server that gave the update information.
    const QString padAddress = HTTPXML->url();
    m_downloadUrls.clear();
    m_downloadUrls << resolveDownloadAddress(pad.downloadUrl, padAddress);
    for (const QString& mirror : pad.mirrorUrls)
        m_downloadUrls << resolveDownloadAddress(mirror, padAddress);
    bool sizeOk = false;
    const double kilobytes = pad.fileSizeK.toDouble(&sizeOk);
    m_sizeHint = sizeOk && kilobytes > 0 && kilobytes < 1e12 ? static_cast<qint64>(kilobytes * 1024) : 0;
    pnlUpdateInfo->show();

    if (isUpdateAvailable(m_vars.AvailableVersion.toStdString(), m_vars.InstalledVersion.toStdString())) {
        lblUpdateAvailable->move(lblUpdateAvailable->x(), lblAleadyUpdated->y());
        lblUpdateAvailable->show();
        ImageReady->show();
        wzRetrieve->setEnabledButtons(WizardPage::Next | WizardPage::Cancel);
        wzRetrieve->setVisibleButtons(WizardPage::Next | WizardPage::Cancel);
    } else {
        lblAleadyUpdated->show();
        ImageReady->show();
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

// ---- Failures of both transfers

void TfrmMain::HTTPXMLAnyError()
{
    showError(tr("An unknown error occurred."));
}

void TfrmMain::HTTPXMLAborted()
{
    showError(tr("Update was aborted by user."));
}

void TfrmMain::HTTPXMLConnLost()
{
    showError(tr("Connection to host was lost."));
}

void TfrmMain::HTTPXMLHostUnreachable()
{
    showError(tr("The host is unreachable."));
}

void TfrmMain::HTTPXMLHTTPError(int ErrorCode)
{
    showError(tr("HTTP error %1 occurred.").arg(ErrorCode));
}

void TfrmMain::HTTPXMLTooLarge()
{
    showError(tr("The update information file is too large to be a PAD file."));
}

void TfrmMain::onPadTransferFinished(const TransferResult& result)
{
    // The handlers above have shown the classic message; this adds which file failed, where, and why.
    if (result.ok() || result.status == TransferResult::Status::Aborted)
        return;
    showError(updateInformationFailureText(result));
}

void TfrmMain::HTTPXMLCertificateError(const QString&)
{
    showError(tr("The server's certificate could not be verified. The connection is not secure."));
}

// ---- The download

void TfrmMain::wzRetrieveNextButtonClick(bool& Stop)
{
    Stop = true;
    wzDownload->setVisibleButtons(WizardPage::Cancel);
    Wizard->setActivePage(wzDownload);
    setCaption(lblAvailableVersionDL, neutralisedText(m_vars.AvailableVersion));
    setCaption(lblDownloadURL, displayAddress(m_vars.DownloadURL));
    lblDownloadURL->setLinkTarget(m_vars.DownloadURL);
    setCaption(lblFileNameDL, neutralisedText(m_vars.SetupFileName));

    // The name came from the network; it must never lead out of the store folder.
    if (!isPlainFileName(m_vars.SetupFileName.toStdString())) {
        showError(
            tr("The installer's file name \"%1\" given by the update information is not a plain file name.")
                .arg(neutralisedText(m_vars.SetupFileName)));
        return;
    }
    m_vars.SetupFile = m_vars.StoreFolder + m_vars.SetupFileName;
    m_vars.PartialFile = m_vars.StoreFolder + m_vars.SetupFileName + QStringLiteral(".wl!");

    // Addresses keep their scheme as written, so that the error page names them as the PAD file does;
    // the client takes one without a scheme as http.
    DownloadRequest request;
    request.urls = m_downloadUrls.isEmpty() ? QStringList{m_vars.DownloadURL} : m_downloadUrls;
    request.storeFolder = m_vars.StoreFolder;
    request.fileName = m_vars.SetupFileName;
    request.sizeHint = m_sizeHint;
    m_hasProgress = false;
    m_timeLeft.clear();
    m_downloadClock.start();
    m_progressRefresh->start();
    m_download->start(request);
}

void TfrmMain::onDownloadAttempt(const QString& url, int index)
{
    // A mirror in use is shown in place of the primary address, so the page says where the file comes from.
    if (index == 0)
        return;
    setCaption(lblDownloadURL, displayAddress(url));
    lblDownloadURL->setLinkTarget(url);
    setCaption(lblProgressDL, tr("Download progress"));
    pbDownload->setValue(0);
    m_hasProgress = false;
    m_timeLeft.clear();
}

void TfrmMain::onDownloadFinished(const DownloadResult& result)
{
    m_progressRefresh->stop();
    switch (result.status) {
    case DownloadResult::Status::Done:
        m_vars.SetupFile = result.file;
        HTTPSetupDone(QString(), QFileInfo(result.file).size());
        return;
    case DownloadResult::Status::Aborted:
        HTTPXMLAborted();
        return;
    case DownloadResult::Status::Rejected:
        showError(m_signatureRefusal.isEmpty() ? downloadFailureText(result) : m_signatureRefusal);
        return;
    default:
        showError(downloadFailureText(result));
        return;
    }
}

void TfrmMain::verifyDownload(const QString& file, const QString& url,
                              InstallerDownload::VerificationAnswer answer)
{
    m_signatureRefusal.clear();
    if (m_vars.PublisherKey.isEmpty()) {
        answer(QString());
        return;
    }
    m_signatureAnswer = std::move(answer);
    setCaption(lblSignatureDL, tr("Checking the publisher's signature..."));
    lblSignatureDL->show();
    // The signature is looked for where the file came from (a mirror, perhaps), then beside the primary
    // address; the key alone decides whether either is the publisher's.
    const QString primary = m_downloadUrls.isEmpty() ? m_vars.DownloadURL : m_downloadUrls.first();
    m_signatureCheck->start({url, primary}, file, m_vars.PublisherKey, m_vars.AvailableVersion);
}

void TfrmMain::onSignatureChecked(const wrenlift::InstallerSignatureCheck::Result& result)
{
    const InstallerDownload::VerificationAnswer answer = std::exchange(m_signatureAnswer, {});
    if (!answer)
        return;
    if (result.outcome == wrenlift::InstallerSignatureCheck::Outcome::Signed) {
        setCaption(lblSignatureDL, tr("Signed by the publisher"));
        answer(QString());
        return;
    }
    lblSignatureDL->hide();
    const QString program =
        m_vars.ProgramName.isEmpty() ? tr("this program") : neutralisedText(m_vars.ProgramName);
    // Refused, the download deletes the file and ends on the error page with this text.
    m_signatureRefusal =
        tr("The downloaded installer is not signed by the publisher of %1, so it was deleted. %2")
            .arg(program, wrenlift::InstallerSignatureCheck::reasonText(result, m_vars.AvailableVersion));
    answer(m_signatureRefusal);
}

void TfrmMain::HTTPSetupProgress(const HttpProgress& progress)
{
    pbDownload->setValue(progress.percentsDone);
    m_lastProgress = progress;
    m_hasProgress = true;
    m_timeLeft.add(m_downloadClock.elapsed(), progress.bytesRead);
    showDownloadProgress();
    // Repaint now and let a waiting Cancel act inside the transfer.
    QCoreApplication::processEvents();
}

void TfrmMain::showDownloadProgress()
{
    if (!m_hasProgress)
        return;
    const HttpProgress& progress = m_lastProgress;
    const QLocale locale = QLocale::system();
    QLocale rateLocale = locale;
    rateLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString rate = rateLocale.toString(static_cast<double>(progress.transferRate), 'f', 2);
    const QString received = sizeText(progress.bytesRead, locale);
    if (progress.dataSize <= 0) {
        // Without an announced length there is neither a total nor a time left to tell.
        setCaption(lblProgressDL, tr("%1 received at %2KB/s").arg(received, rate));
        return;
    }
    // The time left follows the last seconds' speed, and is not guessed while nothing arrives.
    const std::optional<qint64> left = m_timeLeft.secondsLeft(progress.dataSize, m_downloadClock.elapsed());
    const QString total = sizeText(progress.dataSize, locale);
    if (!left) {
        setCaption(lblProgressDL, tr("%1 of %2 at %3KB/s (time left unknown)").arg(received, total, rate));
        return;
    }
    const auto seconds =
        static_cast<std::int32_t>(std::min<qint64>(*left, std::numeric_limits<std::int32_t>::max()));
    setCaption(lblProgressDL,
               tr("%1 of %2 at %3KB/s (%4 remaining)")
                   .arg(received, total, rate, QString::fromStdString(SecsToTimeStr(seconds))));
}

void TfrmMain::HTTPSetupDone(const QString&, qint64)
{
    // The download has already given the file its name, never replacing another file.
    // As a browser does: the system then checks the file's origin and signature when it is opened.
    UpdaterPlatformQt::markDownloadedFromInternet(m_vars.SetupFile, m_vars.DownloadURL);

    lblCompleteDL->show();
    setCaption(lblExecuteDL, neutralisedText(m_vars.SetupFile));
    lblExecuteDL->show();
    wzDownload->setVisibleButtons(WizardPage::Finish);
}

void TfrmMain::lblExecuteDLClick()
{
    UpdaterPlatformQt::openWithDefaultHandler(m_vars.SetupFile, this);
    ShutDownWizard();
}

// ---- The ways out

void TfrmMain::WizardCancelButtonClick()
{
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
    m_padDocument.clear();
    // An abort of a running transfer shows its message on the error page before this goes on.
    HTTPXML->abort();
    // A signature check in progress belongs to the download, whose abort then reports it.
    m_signatureCheck->abort();
    m_signatureAnswer = {};
    m_download->abort();
    removeTempPadFile();
    m_quit();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Closing from the title bar is no step of the wizard: transfers are dropped without their events.
    // Only the temporary PAD file goes; a partial download stays for the next run to replace.
    disconnectClients();
    HTTPXML->abort();
    m_signatureCheck->abort();
    m_signatureAnswer = {};
    m_download->abort();
    removeTempPadFile();
    event->accept();
}

void TfrmMain::removeTempPadFile()
{
    if (m_tempPadFile.isEmpty())
        return;
    QFile::remove(m_tempPadFile);
    m_tempPadFile.clear();
}
