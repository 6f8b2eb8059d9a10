// TfrmMain: the validator's main window.
#include "validator/ui/MainForm.h"

#include "QvxVersion.h"
#include "common/ErrorReporter.h"
#include "common/ScreenFit.h"
#include "common/base/PathText.h"
#ifdef QVX_HAVE_CATALOGUE
#include "validator/catalogue/ContentCatalogue.h"
#endif
#include "validator/core/ScanFigures.h"
#include "validator/core/ScanPath.h"
#include "validator/dialogs/AboutForm.h"
#include "validator/dialogs/EULAForm.h"
#include "validator/dialogs/OptionsForm.h"
#include "validator/settings/FailureLogExport.h"
#include "validator/settings/SettingsKeys.h"
#include "validator/settings/SettingsStore.h"
#include "validator/settings/SkinManager.h"
#include "validator/ui/DesktopNotifier.h"
#include "validator/ui/FindingList.h"
#include "validator/ui/FolderDropTarget.h"
#include "validator/ui/FolderPicker.h"
#include "validator/ui/InformationForm.h"
#include "validator/ui/ProgramFiles.h"
#include "validator/ui/ScanProgressPresenter.h"
#include "validator/ui/UpdateCheck.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>

namespace {

constexpr int kMargin = 8;
constexpr int kInitialClientWidth = 560;
constexpr int kDetailsGrowth = 128;
constexpr int kMinimumWidth = 450;
constexpr int kDetailedMinimumHeight = 550;
constexpr int kBrowseTop = 36;
constexpr int kBrowseRightGap = 11;
constexpr int kInnerLeft = 12;
constexpr int kInnerTop = 24;
constexpr int kRefreshIntervalMs = 250;
// The per-file figures and the gauge follow the scan at about the rate of the screen.
constexpr int kViewIntervalMs = 16;

QString startCaption()
{
    return QStringLiteral("&Start");
}

QString stopCaption()
{
    return QStringLiteral("&Stop");
}

template <typename Widget> Widget* make(QWidget* parent, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = make<QLabel>(parent, name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setText(text);
    return label;
}

QAction* makeAction(QObject* parent, const char* name, const QString& text)
{
    auto* action = new QAction(text, parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

// A menu item of its own that runs the action and follows its text and enabled state.
QAction* addMenuItem(QMenu* menu, const char* name, QAction* action)
{
    QAction* item = menu->addAction(action->text());
    item->setObjectName(QLatin1String(name));
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    QObject::connect(action, &QAction::changed, item, [item, action] {
        item->setText(action->text());
        item->setEnabled(action->isEnabled());
    });
    return item;
}

int bottomOf(const QWidget* widget)
{
    return widget->y() + widget->height();
}

// Where a failure log line keeps its path exactly (see showFinding).
constexpr int kPathRole = qvx::FindingRoles::ExactPath;
constexpr auto kLastReportName = "last-scan.csv";

std::filesystem::path logLinePath(const QListWidgetItem& item)
{
    const QVariant exact = item.data(kPathRole);
    if (exact.isValid())
        return FailureLogExport::linePath(exact.toByteArray());
    return qvx::pathFromText(item.text()); // a line added by AddToLog alone
}

} // namespace

TfrmMain::TfrmMain(SettingsStore& store, const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), rsApplication(store), rspApplication(store), smApplication(new SkinManager(this)),
      m_platform(DesktopPlatform::create()),
      m_progressPresenter(std::make_unique<qvx::ScanProgressPresenter>(this, QStringLiteral("Quorvex"),
                                                                       qvx::DesktopNotifier::create(this))),
      m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{
    setObjectName(QStringLiteral("frmMain"));
    smApplication->setObjectName(QStringLiteral("smApplication"));
    createActions();
    createComponents();
    createMenus();
    // Escape closes the window whichever control has the focus: seen before any control acts.
    qApp->installEventFilter(this);
    // The window is created also when a step fails; the steps before the failure hold.
    try {
        FormCreate();
    } catch (const std::exception& error) {
        ErrorReporter::report(QString::fromUtf8(error.what()));
    } catch (...) {
        ErrorReporter::report(tr("An unknown error occurred."));
    }
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::createActions()
{
    actScan = makeAction(this, "actScan", startCaption());
    actClose = makeAction(this, "actClose", tr("E&xit"));
    actMore = makeAction(this, "actMore", tr("&Details >>"));
    actLess = makeAction(this, "actLess", tr("<< &Less"));
    actPreferences = makeAction(this, "actPreferences", tr("&Preferences..."));
    actAbout = makeAction(this, "actAbout", tr("&About Quorvex..."));
    actLocateExplorer = makeAction(this, "actLocateExplorer", tr("&Find target"));
    actExportLog = makeAction(this, "actExportLog", tr("&Export log to text file..."));
    actVersionHistory = makeAction(this, "actVersionHistory", tr("&Version history"));
    actViewReadme = makeAction(this, "actViewReadme", tr("View &readme.txt"));
    actCheckForUpdates = makeAction(this, "actCheckForUpdates", tr("Check for &updates\u2026"));

    connect(actScan, &QAction::triggered, this, &TfrmMain::actScanExecute);
    connect(actClose, &QAction::triggered, this, &TfrmMain::actCloseExecute);
    connect(actMore, &QAction::triggered, this, &TfrmMain::actMoreExecute);
    connect(actLess, &QAction::triggered, this, &TfrmMain::actLessExecute);
    connect(actPreferences, &QAction::triggered, this, &TfrmMain::actPreferencesExecute);
    connect(actAbout, &QAction::triggered, this, &TfrmMain::actAboutExecute);
    connect(actLocateExplorer, &QAction::triggered, this, &TfrmMain::actLocateExplorerExecute);
    connect(actExportLog, &QAction::triggered, this, &TfrmMain::actExportLogExecute);

    actExportReport = makeAction(this, "actExportReport", tr("Export report to &CSV file..."));
    actOpenLastReport = makeAction(this, "actOpenLastReport", tr("Open &last report"));
    actCopyPath = makeAction(this, "actCopyPath", tr("&Copy path"));
    actCopyPath->setShortcut(QKeySequence::Copy);
    actCopyPath->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actSortByListing = makeAction(this, "actSortByListing", tr("In &scan order"));
    actSortByPath = makeAction(this, "actSortByPath", tr("By &path"));
    actSortByReason = makeAction(this, "actSortByReason", tr("By &reason"));
    auto* sortGroup = new QActionGroup(this);
    for (QAction* sort : {actSortByListing, actSortByPath, actSortByReason}) {
        sort->setCheckable(true);
        sortGroup->addAction(sort);
    }
    actSortByListing->setChecked(true);
    connect(actExportReport, &QAction::triggered, this, &TfrmMain::actExportReportExecute);
    connect(actOpenLastReport, &QAction::triggered, this, &TfrmMain::actOpenLastReportExecute);
    connect(actCopyPath, &QAction::triggered, this, &TfrmMain::actCopyPathExecute);
    connect(actSortByListing, &QAction::triggered, this,
            [this] { qvx::sortFindings(*lbLog, qvx::FindingSort::Listing); });
    connect(actSortByPath, &QAction::triggered, this,
            [this] { qvx::sortFindings(*lbLog, qvx::FindingSort::Path); });
    connect(actSortByReason, &QAction::triggered, this,
            [this] { qvx::sortFindings(*lbLog, qvx::FindingSort::Reason); });
    connect(actVersionHistory, &QAction::triggered, this, &TfrmMain::actVersionHistoryExecute);
    connect(actViewReadme, &QAction::triggered, this, &TfrmMain::actViewReadmeExecute);
    connect(actCheckForUpdates, &QAction::triggered, this, &TfrmMain::actCheckForUpdatesExecute);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kRefreshIntervalMs);
    connect(Timer, &QTimer::timeout, this, &TfrmMain::TimerTimer);
    m_viewTimer = new QTimer(this);
    m_viewTimer->setInterval(kViewIntervalMs);
    connect(m_viewTimer, &QTimer::timeout, this, &TfrmMain::showScanUpdate);
}

void TfrmMain::createComponents()
{
    auto* client = make<QWidget>(this, "client");
    setCentralWidget(client);

    // Folder choice.
    gbOptions = make<QGroupBox>(client, "gbOptions");
    gbOptions->setTitle(tr("Folder to scan"));
    edDir = make<QLineEdit>(gbOptions, "edDir");
    edDir->setPlaceholderText(tr("Type a folder or choose one with the button"));
    btnBrowseFolder = make<QToolButton>(gbOptions, "btnBrowseFolder");
    btnBrowseFolder->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnBrowseFolder->setToolTip(tr("Choose the folder to scan"));
    const int fieldHeight = std::max(24, edDir->sizeHint().height());
    edDir->setGeometry(kInnerLeft, kBrowseTop, 200, fieldHeight);
    btnBrowseFolder->resize(fieldHeight + 4, fieldHeight);
    gbOptions->setGeometry(kMargin, kMargin, kInitialClientWidth - 2 * kMargin,
                           kBrowseTop + fieldHeight + 12);
    connect(btnBrowseFolder, &QToolButton::clicked, this, &TfrmMain::btnBrowseFolderClick);
    // Enter in the folder field starts the scan as Start does; a folder dropped on the window fills it.
    connect(edDir, &QLineEdit::returnPressed, actScan, &QAction::trigger);
    new qvx::FolderDropTarget(this, edDir);
    BrowseForFolder = new FolderPicker(this);
    BrowseForFolder->setObjectName(QStringLiteral("BrowseForFolder"));

    // Live figures: one caption and one value per row. The values have fixed sizes, so
    // changing their texts during a scan repaints them without laying anything out again.
    gbProgress = make<QGroupBox>(client, "gbProgress");
    gbProgress->setTitle(tr("Progress"));
    sLabel1 = makeLabel(gbProgress, "sLabel1", tr("Files processed:"));
    sLabel2 = makeLabel(gbProgress, "sLabel2", tr("Data processed:"));
    sLabel3 = makeLabel(gbProgress, "sLabel3", tr("Read speed:"));
    sLabel4 = makeLabel(gbProgress, "sLabel4", tr("Time running:"));
    sLabel5 = makeLabel(gbProgress, "sLabel5", tr("Time remaining:"));
    sLabel7 = makeLabel(gbProgress, "sLabel7", tr("Failures:"));
    sLabel8 = makeLabel(gbProgress, "sLabel8", tr("Folders:"));
    sLabel6 = makeLabel(gbProgress, "sLabel6", tr("Current file:"));
    sLabel9 = makeLabel(gbProgress, "sLabel9", tr("Overall progress:"));
    lFilesProcessed = makeLabel(gbProgress, "lFilesProcessed", QStringLiteral("0 / 0"));
    lKBProcessed = makeLabel(gbProgress, "lKBProcessed", QStringLiteral("0 KB / 0 KB"));
    lReadSpeed = makeLabel(gbProgress, "lReadSpeed", QStringLiteral("0 KB/s"));
    lTimeRunning = makeLabel(gbProgress, "lTimeRunning", QStringLiteral("00:00:00"));
    lTimeRemaining = makeLabel(gbProgress, "lTimeRemaining", QStringLiteral("00:00:00"));
    lFailures = makeLabel(gbProgress, "lFailures", QStringLiteral("0"));
    lScanning = makeLabel(gbProgress, "lScanning", QStringLiteral("N/A"));
    lCurrentFile = makeLabel(gbProgress, "lCurrentFile", QStringLiteral("N/A"));
    pbAll = make<QProgressBar>(gbProgress, "pbAll");
    pbAll->setRange(0, 100);
    pbAll->setValue(0);

    const std::array<std::pair<QLabel*, QWidget*>, 9> rows{{{sLabel1, lFilesProcessed},
                                                            {sLabel2, lKBProcessed},
                                                            {sLabel3, lReadSpeed},
                                                            {sLabel4, lTimeRunning},
                                                            {sLabel5, lTimeRemaining},
                                                            {sLabel7, lFailures},
                                                            {sLabel8, lScanning},
                                                            {sLabel6, lCurrentFile},
                                                            {sLabel9, pbAll}}};
    const QFontMetrics metrics(gbProgress->font());
    const int rowHeight = metrics.height() + 4;
    int captionWidth = 0;
    for (const auto& row : rows)
        captionWidth = std::max(captionWidth, metrics.horizontalAdvance(row.first->text()) + 8);
    int top = kInnerTop;
    for (const auto& [caption, value] : rows) {
        caption->setGeometry(kInnerLeft, top, captionWidth, rowHeight);
        value->move(kInnerLeft + captionWidth, top);
        value->setFixedSize(100, rowHeight); // width follows the window, see followClientWidth
        top += rowHeight + 2;
    }
    gbProgress->setGeometry(kMargin, 0, gbOptions->width(), top + 10);

    // Failure log.
    gbLog = make<QGroupBox>(client, "gbLog");
    gbLog->setTitle(tr("Files that failed"));
    lbLog = make<QListWidget>(gbLog, "lbLog");
    lbLog->setUniformItemSizes(true);
    lbLog->setSelectionMode(QAbstractItemView::SingleSelection);
    lbLog->setGeometry(kInnerLeft, kInnerTop, 100, 100);
    lbLog->setContextMenuPolicy(Qt::CustomContextMenu);
    // The reason beside each path; a long path gives way in its middle.
    lbLog->setItemDelegate(new qvx::FindingDelegate(lbLog));
    lbLog->setTextElideMode(Qt::ElideMiddle);
    lbLog->addAction(actCopyPath); // Ctrl+C in the list
    pmLog = new QMenu(this);
    pmLog->setObjectName(QStringLiteral("pmLog"));
    Findtarget1 = addMenuItem(pmLog, "Findtarget1", actLocateExplorer);
    Copypath1 = addMenuItem(pmLog, "Copypath1", actCopyPath);
    Copypath1->setShortcut(actCopyPath->shortcut());
    Exportlogtotextfile1 = addMenuItem(pmLog, "Exportlogtotextfile1", actExportLog);
    Exportreport1 = addMenuItem(pmLog, "Exportreport1", actExportReport);
    Sortlog1 = pmLog->addMenu(tr("&Sort"));
    Sortlog1->setObjectName(QStringLiteral("Sortlog1"));
    Sortlog1->addActions({actSortByListing, actSortByPath, actSortByReason});
    connect(lbLog, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmLog->popup(lbLog->viewport()->mapToGlobal(at)); });

    // Button row.
    btnScan = make<QPushButton>(client, "btnScan");
    btnExit = make<QPushButton>(client, "btnExit");
    btnDetails = make<QPushButton>(client, "btnDetails");
    btnScan->setText(startCaption());
    btnExit->setText(actClose->text());
    connect(btnScan, &QPushButton::clicked, actScan, &QAction::trigger);
    connect(btnExit, &QPushButton::clicked, actClose, &QAction::trigger);
    connect(btnDetails, &QPushButton::clicked, this, [this] { m_detailsAction->trigger(); });
    int buttonWidth = 96;
    int buttonHeight = 28;
    for (const QString& caption :
         {startCaption(), stopCaption(), actClose->text(), actMore->text(), actLess->text()}) {
        QPushButton probe(caption);
        buttonWidth = std::max(buttonWidth, probe.sizeHint().width());
        buttonHeight = std::max(buttonHeight, probe.sizeHint().height());
    }
    for (QPushButton* button : {btnScan, btnExit, btnDetails})
        button->resize(buttonWidth, buttonHeight);
    bindDetailsButton(actMore);
}

void TfrmMain::createMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    File1 = menuBar()->addMenu(tr("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Preferences1 = addMenuItem(File1, "Preferences1", actPreferences);
    Openlastreport1 = addMenuItem(File1, "Openlastreport1", actOpenLastReport);
    N1 = File1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Exit1 = addMenuItem(File1, "Exit1", actClose);
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    Help1 = menuBar()->addMenu(tr("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Viewreadmetxt1 = addMenuItem(Help1, "Viewreadmetxt1", actViewReadme);
    Viewreadmetxt1->setShortcut(QKeySequence(Qt::Key_F1));
    Versionhistory1 = addMenuItem(Help1, "Versionhistory1", actVersionHistory);
    Checkforupdates1 = addMenuItem(Help1, "Checkforupdates1", actCheckForUpdates);
    N2 = Help1->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    About1 = addMenuItem(Help1, "About1", actAbout);
}

void TfrmMain::FormCreate()
{
    smApplication->setActive(true);
    setWindowTitle(QStringLiteral("Quorvex"));
    resize(kInitialClientWidth, height());

    // Compact view.
    gbOptions->move(kMargin, kMargin);
    gbOptions->resize(width() - gbOptions->x() - kMargin, gbOptions->height());
    gbProgress->setGeometry(kMargin, bottomOf(gbOptions) + kMargin, gbOptions->width(), gbProgress->height());
    gbLog->move(kMargin, bottomOf(gbProgress) + kMargin);
    gbLog->hide();
    setButtonsTop(bottomOf(gbProgress) + kMargin);
    setClientHeight(bottomOf(btnScan) + kMargin);
    centreButtons();
    FormResize();

    setCompactSizeLimits();
    rspApplication.restore(*this); // within the limits just set
    loadSettings();
}

void TfrmMain::loadSettings()
{
    using namespace SettingsKeys;
    SkinFolder = rsApplication.readText(kSkinFolder);
    if (SkinFolder.isEmpty()) {
        // An installed program keeps its skins in its data folder rather than beside itself.
        SkinFolder = ProgramFiles::locate(m_programFolder, kDefaultSkinSubFolder, ProgramFiles::Kind::Folder);
        if (SkinFolder.isEmpty())
            SkinFolder = QDir(m_programFolder).filePath(kDefaultSkinSubFolder);
        SkinFolder = QDir::toNativeSeparators(SkinFolder);
    }
    edDir->setText(rsApplication.readText(kSelectedFolder));
    EULAAccepted = rsApplication.readBool(kAcceptEULA);
    smApplication->setSkinFolder(SkinFolder);
    const QString skin = rsApplication.readText(kSelectedSkin);
    smApplication->setSkinName(skin.isEmpty() ? kDefaultSkin : skin);
    if (!EULAAccepted)
        askForLicence();
}

// Shown before the main window, in the skin just applied.
void TfrmMain::askForLicence()
{
    const QString licence = ProgramFiles::locate(m_programFolder, TfrmEULA::kLicenceFileName);
    // Without a licence anywhere, the dialog reports the one missing beside the program.
    TfrmEULA frmEULA(licence.isEmpty() ? m_programFolder : QFileInfo(licence).absolutePath());
    if (frmEULA.exec() != QDialog::Accepted) {
        m_licenceRefused = true;
        return;
    }
    EULAAccepted = true;
    rsApplication.writeBool(SettingsKeys::kAcceptEULA, true);
}

void TfrmMain::setStartFolder(const QString& folder)
{
    edDir->setText(folder);
}

void TfrmMain::saveSettings()
{
    rsApplication.writeText(SettingsKeys::kSelectedFolder, edDir->text());
    rspApplication.save(*this);
}

// ---- Geometry ----------------------------------------------------------------------------

// The client area is the central widget below the menu bar. Its height is derived from the
// window's, as the window's layout will place it, so it holds before the window is shown too.
int TfrmMain::clientHeight() const
{
    const QMenuBar* bar = menuBar();
    int barHeight = 0;
    if (bar->isVisibleTo(this) && !bar->isNativeMenuBar()) {
        barHeight = bar->heightForWidth(width());
        if (barHeight < 0)
            barHeight = bar->sizeHint().height();
    }
    return height() - barHeight;
}

void TfrmMain::setClientHeight(int height)
{
    resize(width(), this->height() - clientHeight() + height);
}

void TfrmMain::setButtonsTop(int top)
{
    for (QPushButton* button : {btnScan, btnExit, btnDetails})
        button->move(button->x(), top);
}

void TfrmMain::centreButtons()
{
    const int left = (width() - (3 * btnScan->width() + 2 * kMargin)) / 2;
    btnScan->move(left, btnScan->y());
    btnExit->move(btnScan->x() + btnScan->width() + kMargin, btnExit->y());
    btnDetails->move(btnExit->x() + btnExit->width() + kMargin, btnDetails->y());
}

// The groups keep the client width less 16; the values, the gauge and the log follow them.
void TfrmMain::followClientWidth()
{
    const int groupWidth = width() - 2 * kMargin;
    gbOptions->resize(groupWidth, gbOptions->height());
    gbProgress->resize(groupWidth, gbProgress->height());
    gbLog->resize(groupWidth, gbLog->height());
    for (QWidget* value :
         std::initializer_list<QWidget*>{lFilesProcessed, lKBProcessed, lReadSpeed, lTimeRunning,
                                         lTimeRemaining, lFailures, lScanning, lCurrentFile, pbAll})
        value->setFixedSize(std::max(0, groupWidth - value->x() - kInnerLeft), value->height());
}

void TfrmMain::layOutLog()
{
    gbLog->move(kMargin, bottomOf(gbProgress) + kMargin);
    gbLog->resize(gbProgress->width(), btnScan->y() - gbLog->y() - kMargin);
    lbLog->resize(gbLog->width() - lbLog->x() - kMargin, gbLog->height() - lbLog->y() - kMargin);
}

void TfrmMain::clearSizeLimits()
{
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TfrmMain::setCompactSizeLimits()
{
    const int fixedHeight = height();
    setMinimumSize(kMinimumWidth, fixedHeight);
    setMaximumSize(QWIDGETSIZE_MAX, fixedHeight);
    qvx::clampSizeLimitsToScreen(this);
}

void TfrmMain::setDetailedSizeLimits()
{
    setMinimumSize(kMinimumWidth, kDetailedMinimumHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    qvx::clampSizeLimitsToScreen(this); // the log shrinks; the buttons stay at the bottom edge
}

void TfrmMain::bindDetailsButton(QAction* action)
{
    m_detailsAction = action;
    btnDetails->setText(action->text());
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmMain::FormResize()
{
    followClientWidth();
    btnBrowseFolder->move(gbOptions->width() - btnBrowseFolder->width() - kBrowseRightGap, kBrowseTop);
    edDir->resize(gbOptions->width() - edDir->x() - btnBrowseFolder->width() - kBrowseRightGap,
                  edDir->height());
    centreButtons();
    if (gbLog->isVisibleTo(this)) {
        setButtonsTop(clientHeight() - btnScan->height() - kMargin);
        layOutLog();
    }
}

void TfrmMain::actMoreExecute()
{
    bindDetailsButton(actLess);
    clearSizeLimits();
    setClientHeight(clientHeight() + kDetailsGrowth);
    setButtonsTop(clientHeight() - btnScan->height() - kMargin);
    layOutLog();
    gbLog->show();
    setButtonsTop(bottomOf(gbLog) + kMargin);
    setClientHeight(bottomOf(btnScan) + kMargin);
    setDetailedSizeLimits(); // may make the window taller; FormResize then follows
    lbLog->update();
}

void TfrmMain::actLessExecute()
{
    bindDetailsButton(actMore);
    clearSizeLimits();
    gbLog->hide();
    setButtonsTop(bottomOf(gbProgress) + kMargin);
    setClientHeight(bottomOf(btnScan) + kMargin);
    setCompactSizeLimits();
}

// ---- Closing and keys --------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TfrmMain::FormCloseQuery()
{
    if (m_scanRunning) {
        m_engine.requestStop(); // the scan ends within moments; the window stays
        return false;
    }
    return true;
}

void TfrmMain::FormClose()
{
    saveSettings();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && FormKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::FormKeyDown(QKeyEvent* key)
{
    if (key->key() != Qt::Key_Escape)
        return false;
    key->accept();
    close();
    return true;
}

void TfrmMain::actCloseExecute()
{
    close();
}

// ---- The scan ----------------------------------------------------------------------------

// Starts a scan, or asks the running one to stop; returns at once either way. The scan object
// reads on threads of its own and the window shows its figures as they change (showScanUpdate).
void TfrmMain::actScanExecute()
{
    if (!qvx::FolderExists(qvx::pathFromText(edDir->text()))) {
        ShowPopup(tr("Selected folder is invalid or does not exist."));
        edDir->setFocus();
        return;
    }
    if (m_scanRunning) {
        m_engine.requestStop();
        return;
    }

    m_scanRunning = true;
    btnScan->setText(stopCaption());
    m_progressPresenter->scanStarted();
    btnExit->setEnabled(false);
    gbOptions->setEnabled(false);
    lbLog->clear();
    m_entries.clear();
    lFilesProcessed->setText(QStringLiteral("0 / 0"));
    lKBProcessed->setText(QStringLiteral("0 KB / 0 KB"));
    lReadSpeed->setText(QStringLiteral("0 KB/s"));
    lTimeRunning->setText(QStringLiteral("00:00:00"));
    lTimeRemaining->setText(QStringLiteral("00:00:00"));
    lCurrentFile->setText(QStringLiteral("N/A"));
    lFailures->setText(QStringLiteral("0"));
    lFailures->setToolTip({});
    lScanning->setText(QStringLiteral("N/A"));
    lFilesProcessed->setToolTip({});
    m_scan = {};
    m_readingShown = false;
    m_shownFilesProcessed = -1;

    using namespace SettingsKeys;
    const qvx::ScanSettings settings{.deviceReads = rsApplication.readBool(kDeviceReads, true),
                                     .readers = rsApplication.readText(kReaders).toInt(),
                                     .contentCheck = openCatalogue()};
    m_engine.start(qvx::pathFromText(edDir->text()), settings);
    m_viewTimer->start();
}

// The catalogue of file contents when the options ask for one. The scan opens and loads it on a
// thread of its own (a large one takes seconds, a locked one must not hold the window) and tells
// what the user must know through its updates (showScanNotes).
std::shared_ptr<qvx::ContentCheck> TfrmMain::openCatalogue()
{
#ifdef QVX_HAVE_CATALOGUE
    using namespace SettingsKeys;
    m_catalogue.reset();
    if (!rsApplication.readBool(kRememberContents, false))
        return {};
    m_catalogue = std::make_shared<qvx::ContentCatalogue>(
        qvx::pathFromText(edDir->text()), qvx::pathFromText(rsApplication.readText(kCatalogueFile)), false);
    return m_catalogue;
#else
    return nullptr; // this build has no catalogue
#endif
}

// What the catalogue had to say as it opened (a first scan only records, a damaged catalogue was
// moved aside, one that cannot be used), shown beside the scan without holding it.
void TfrmMain::showScanNotes(const std::vector<qvx::ScanNote>& notes, bool catalogueDropped)
{
    QStringList lines;
    for (const qvx::ScanNote& note : notes)
        lines << QString::fromStdString(note.text);
    if (catalogueDropped)
        lines << tr("This scan does not use the catalogue.");
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), lines.join(QLatin1Char('\n')),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("catalogueNote"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TfrmMain::scanEvent()
{
    if (!m_updateQueued.exchange(true))
        QMetaObject::invokeMethod(this, &TfrmMain::showScanUpdate, Qt::QueuedConnection);
}

// The figures keep the order of a scan: the folders found while counting, then the folder count
// and the refresh timer when reading begins, then the current file, the failures, the file count
// and the gauge, and last the end.
void TfrmMain::showScanUpdate()
{
    m_updateQueued = false;
    if (!m_scanRunning)
        return;
    qvx::ScanUpdate update = m_engine.takeUpdate();
    m_scan = update.figures;
    if (update.folderQueued)
        lScanning->setText(qvx::textFromPath(*update.folderQueued));
    if (update.readingStarted) {
        lScanning->setText(QString::number(m_engine.folders().size() - 1) + QStringLiteral(" folders"));
        m_readingShown = true;
        Timer->start();
    }
    if (update.currentFile)
        lCurrentFile->setText(qvx::textFromPath(*update.currentFile));
    if (!update.notes.empty() || update.contentCheckDropped)
        showScanNotes(update.notes, update.contentCheckDropped);
    bool failed = false;
    bool warned = false;
    for (const qvx::ScanFinding& finding : update.findings) {
        showFinding(finding);
        (finding.kind() == qvx::FindingKind::Failure ? failed : warned) = true;
    }
    if (failed)
        lFailures->setText(QString::number(m_scan.FailureCount));
    if (warned)
        showWarningCount();
    if (m_readingShown) {
        if (m_scan.FilesProcessed != m_shownFilesProcessed) {
            m_shownFilesProcessed = m_scan.FilesProcessed;
            lFilesProcessed->setText(QString::number(m_scan.FilesProcessed) + QStringLiteral(" / ") +
                                     QString::number(m_scan.FilesTotal));
        }
        UpdateAllProgress();
    }
    if (update.ended) {
        // What the catalogue found (unchanged, changed, modified, new, gone) stays beside the
        // failures; its lock goes now, not with a reader that the system may still hold.
#ifdef QVX_HAVE_CATALOGUE
        if (m_catalogue) {
            m_catalogue->release();
            if (m_catalogue->opened())
                lFailures->setToolTip(QString::fromStdString(qvx::CatalogueSummary(*m_catalogue)));
        }
#endif
        m_catalogue.reset();
        endScan(*update.ended);
    } else
        emit scanFiguresChanged();
}

// Failures and warnings share the list; lFailures counts the failures only.
void TfrmMain::showFinding(const qvx::ScanFinding& finding)
{
    addEntry(qvx::report::reportEntry(finding));
}

void TfrmMain::addEntry(qvx::report::ReportEntry entry)
{
    // The shown text loses a name that is not valid text; the item keeps the path exactly, for
    // locating the file and for the exports.
    lbLog->addItem(qvx::makeFindingItem(entry, static_cast<int>(m_entries.size())).release());
    m_entries.push_back(std::move(entry));
}

// Said where it takes no room: warnings are no failures, so the figure's tooltip tells of them.
void TfrmMain::showWarningCount()
{
    if (m_scan.WarningCount == 0)
        lFailures->setToolTip({});
    else if (m_scan.WarningCount == 1)
        lFailures->setToolTip(tr("Besides, 1 warning: listed in the log, not counted here."));
    else
        lFailures->setToolTip(
            tr("Besides, %1 warnings: listed in the log, not counted here.").arg(m_scan.WarningCount));
}

QString TfrmMain::lastReportFile() const
{
    // Beside the crash reports, in the per-user data folder: ~/.local/share/quorvex, or
    // %LOCALAPPDATA%\quorvex on Windows.
    const QString folder = m_reportFolder.isEmpty()
                               ? QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                     .filePath(QStringLiteral("quorvex"))
                               : m_reportFolder;
    return QDir(folder).filePath(QLatin1String(kLastReportName));
}

// Written whole or not at all, so that a crash while saving keeps the report before it.
void TfrmMain::saveLastReport()
{
    const QString file = lastReportFile();
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return;
    const std::string text = qvx::report::csvReport(m_entries);
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) &&
        out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()))
        out.commit();
    else
        out.cancelWriting();
}

// A Stop leaves the figures as last refreshed and the current file in place, and does not open
// the log.
void TfrmMain::endScan(qvx::ScanEnd end)
{
    m_viewTimer->stop();
    m_scanRunning = false;
    // A scan stopped before it read anything, with nothing found, does not replace the report of
    // the scan before it, which may have taken hours.
    if (end != qvx::ScanEnd::StoppedCounting || !m_entries.empty())
        saveLastReport();
    // Said where it takes no room: the figures and their captions are fixed.
    if (m_scan.CachedFiles == 1)
        lFilesProcessed->setToolTip(
            tr("1 file could not be read past the system's cache: its file system refuses it."));
    else if (m_scan.CachedFiles > 1)
        lFilesProcessed->setToolTip(
            tr("%1 files could not be read past the system's cache: their file system refuses it.")
                .arg(m_scan.CachedFiles));
    if (end == qvx::ScanEnd::Completed) {
        UpdateKBProcessed();
        lCurrentFile->setText(QStringLiteral("N/A"));
        if (m_scan.FailureCount > 0)
            actMore->trigger();
    }
    DefaultButtons();
    emit scanEnded(end == qvx::ScanEnd::Completed);
}

void TfrmMain::DefaultButtons()
{
    Timer->stop();
    gbOptions->setEnabled(true);
    btnScan->setText(startCaption());
    btnExit->setEnabled(true);
    pbAll->setValue(0);
    m_progressPresenter->scanEnded(
        {m_scan.StopRequested, m_scan.FilesProcessed, m_scan.FilesTotal, m_scan.FailureCount});
}

void TfrmMain::AddToLog(const QString& path)
{
    lbLog->addItem(path);
}

void TfrmMain::ShowPopup(const QString& message)
{
    ::ShowPopup(message);
}

// ---- Figures -----------------------------------------------------------------------------

QString TfrmMain::BytesToKBytes(qint64 Bytes)
{
    return QString::fromStdString(qvx::BytesToKBytes(Bytes));
}

QString TfrmMain::SecToTime(qint32 Secs)
{
    return QString::fromStdString(qvx::SecToTime(Secs));
}

void TfrmMain::UpdateAllProgress()
{
    const int percent = qvx::PercentDone(m_scan.BytesProcessed, m_scan.BytesTotal);
    if (percent == pbAll->value())
        return;
    // QProgressBar paints itself at once whenever its value moves visibly, each time flushing the
    // window. Marked for painting instead, it is painted with the other figures.
    pbAll->setUpdatesEnabled(false);
    pbAll->setValue(percent);
    pbAll->setUpdatesEnabled(true);
    m_progressPresenter->showProgress(percent);
}

void TfrmMain::UpdateKBProcessed()
{
    lKBProcessed->setText(BytesToKBytes(m_scan.BytesProcessed) + QStringLiteral(" / ") +
                          BytesToKBytes(m_scan.BytesTotal));
    UpdateTimeRunning();
}

void TfrmMain::UpdateTimeRunning()
{
    if (!m_readingShown)
        return;
    // The scan object's stopwatch times the reading pass, up to now or to its end.
    const qvx::RunningFigures figures =
        qvx::ComputeRunningFigures(m_engine.elapsedMs(), m_scan.BytesProcessed, m_scan.BytesTotal);
    lTimeRunning->setText(QString::fromStdString(figures.timeRunning));
    if (figures.readSpeed)
        lReadSpeed->setText(QString::fromStdString(*figures.readSpeed));
    if (figures.timeRemaining)
        lTimeRemaining->setText(QString::fromStdString(*figures.timeRemaining));
}

void TfrmMain::TimerTimer()
{
    UpdateKBProcessed();
}

// ---- Other commands ----------------------------------------------------------------------

void TfrmMain::actLocateExplorerExecute()
{
    const QListWidgetItem* item = lbLog->currentItem();
    if (item == nullptr || !item->isSelected())
        return;
    m_platform->showInFileManager(logLinePath(*item));
}

void TfrmMain::viewProgramText(const QString& name)
{
    const QString file = ProgramFiles::locate(m_programFolder, name);
    if (file.isEmpty()) {
        ShowPopup(tr("File \"%1\" not found.").arg(name));
        return;
    }
    m_platform->openTextFile(qvx::pathFromText(file));
}

void TfrmMain::actViewReadmeExecute()
{
    viewProgramText(QStringLiteral("readme.txt"));
}

void TfrmMain::actVersionHistoryExecute()
{
    viewProgramText(QStringLiteral("changelog.txt"));
}

void TfrmMain::btnBrowseFolderClick()
{
    BrowseForFolder->setDirectory(edDir->text());
    if (BrowseForFolder->execute(this))
        edDir->setText(BrowseForFolder->directory());
}

void TfrmMain::actCheckForUpdatesExecute()
{
    if (!qvx::UpdateCheck::startUpdater(m_programFolder, QStringLiteral(QVX_UPDATE_HOST),
                                        QStringLiteral(QVX_VERSION_TEXT)))
        ShowPopup(tr("File \"%1\" not found.")
                      .arg(QFileInfo(qvx::UpdateCheck::updaterPath(m_programFolder)).fileName()));
}

// The dialogs have no owner and live only while they are shown.
void TfrmMain::actPreferencesExecute()
{
    TfrmOptions frmOptions(*smApplication, rsApplication, SkinFolder);
    frmOptions.exec();
}

void TfrmMain::actAboutExecute()
{
    TfrmAbout frmAbout(QStringLiteral(QVX_VERSION_TEXT));
    frmAbout.exec();
}

// The picker opens at the folder it held last: the previous export's or the folder field's.
void TfrmMain::actExportLogExecute()
{
    // The text log lists failures only, as it always has (other tools read it); warnings are in the
    // CSV report. A log of warnings alone has nothing to say.
    QList<QByteArray> lines;
    lines.reserve(lbLog->count());
    for (int row = 0; row < lbLog->count(); ++row)
        if (!qvx::isWarningItem(*lbLog->item(row)))
            lines << FailureLogExport::pathLine(logLinePath(*lbLog->item(row)));
    if (lines.isEmpty()) {
        ShowPopup(tr("Nothing to export."));
        return;
    }
    if (!BrowseForFolder->execute(this))
        return;
    const FailureLogExport::Result result =
        FailureLogExport::writeEncoded(BrowseForFolder->directory(), edDir->text().toUtf8(),
                                       m_scan.FailureCount, lines, QDateTime::currentDateTime());
    if (!result.ok)
        ShowPopup(tr("Unable to save log file.") + QLatin1Char('\n') + result.reason);
}

// The CSV report of every failure and warning, in the order of the listing, saved into a folder
// chosen as for the text log.
void TfrmMain::actExportReportExecute()
{
    if (m_entries.empty()) {
        ShowPopup(tr("Nothing to export."));
        return;
    }
    if (!BrowseForFolder->execute(this))
        return;
    const QString file =
        QDir(BrowseForFolder->directory())
            .filePath(QStringLiteral("Quorvex Report %1.csv")
                          .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm"))));
    const std::string text = qvx::report::csvReport(m_entries);
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) &&
        out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
        out.commit())
        return;
    const QString reason = out.errorString();
    out.cancelWriting();
    ShowPopup(tr("Unable to save the report.") + QLatin1Char('\n') + QDir::toNativeSeparators(file) +
              QStringLiteral(": ") + reason);
}

// Shows the report that the last scan left, also after a restart, in place of the list.
void TfrmMain::actOpenLastReportExecute()
{
    if (m_scanRunning)
        return;
    QFile file(lastReportFile());
    if (!file.open(QIODevice::ReadOnly)) {
        ShowPopup(tr("There is no report of an earlier scan."));
        return;
    }
    // A report is a few hundred bytes a finding; one far beyond any scan's is not ours.
    constexpr qint64 kLargestReport = qint64(1) << 30;
    const QByteArray text = file.size() <= kLargestReport ? file.readAll() : QByteArray();
    const auto entries =
        qvx::report::readCsvReport(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (!entries) {
        ShowPopup(tr("The report of the last scan cannot be read."));
        return;
    }
    lbLog->clear();
    m_entries.clear();
    m_entries.reserve(entries->size());
    m_scan = {};
    for (const qvx::report::ReportEntry& entry : *entries) {
        if (entry.kind == qvx::FindingKind::Failure)
            ++m_scan.FailureCount;
        else
            ++m_scan.WarningCount;
        addEntry(entry);
    }
    lFailures->setText(QString::number(m_scan.FailureCount));
    showWarningCount();
    if (m_detailsAction == actMore)
        actMore->trigger();
}

void TfrmMain::actCopyPathExecute()
{
    const QListWidgetItem* item = lbLog->currentItem();
    if (item == nullptr || !item->isSelected())
        return;
    QGuiApplication::clipboard()->setText(QDir::toNativeSeparators(item->text()));
}
