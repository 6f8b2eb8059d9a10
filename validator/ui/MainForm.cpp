// TfrmMain: the validator's main window.
#include "validator/ui/MainForm.h"

#include "QvxVersion.h"
#include "common/ElidedLabel.h"
#include "common/ErrorReporter.h"
#include "common/base/PathText.h"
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
#include "validator/ui/FindingLog.h"
#include "validator/ui/FolderDropTarget.h"
#include "validator/ui/FolderPicker.h"
#include "validator/ui/InformationForm.h"
#include "validator/ui/MainFormGeometry.h"
#include "validator/ui/MainFormLayout.h"
#include "validator/ui/ProgramFiles.h"
#include "validator/ui/ScanDriver.h"
#include "validator/ui/ScanFiguresView.h"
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
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace qvx {

namespace {

constexpr int kRefreshIntervalMs = 250;
constexpr auto kLastReportName = "last-scan.csv";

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

template <typename Label = QLabel> QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = make<Label>(parent, name);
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
        item->setToolTip(action->toolTip());
    });
    return item;
}

void addSeparator(QMenu* menu, const char* name)
{
    menu->addSeparator()->setObjectName(QLatin1String(name));
}

// What keeps the text from naming a folder that can be scanned, in a sentence; empty when nothing does.
QString folderProblem(const QString& text)
{
    if (text.trimmed().isEmpty())
        return TfrmMain::tr(
            "No folder is chosen: type one in the folder field or choose one with its button.");
    const QString shown = QDir::toNativeSeparators(text);
    const std::filesystem::path folder = pathFromText(text);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status))
        return TfrmMain::tr("The folder \"%1\" does not exist.").arg(shown);
    if (!std::filesystem::is_directory(status))
        return TfrmMain::tr("\"%1\" is not a folder.").arg(shown);
    std::filesystem::directory_iterator listing(folder, error);
    if (error)
        return TfrmMain::tr("The folder \"%1\" cannot be read: %2.")
            .arg(shown, QString::fromLocal8Bit(error.message()));
    return {};
}

} // namespace

TfrmMain::TfrmMain(SettingsStore& store, const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), rsApplication(store), rspApplication(store), smApplication(new SkinManager(this)),
      m_platform(DesktopPlatform::create()),
      m_progressPresenter(std::make_unique<ScanProgressPresenter>(this, QStringLiteral("Quorvex"),
                                                                  DesktopNotifier::create(this))),
      m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder),
      m_driver(std::make_unique<ScanDriver>(this, store))
{
    setObjectName(QStringLiteral("frmMain"));
    setDesktopPlatform(std::move(m_platform));
    smApplication->setObjectName(QStringLiteral("smApplication"));
    createActions();
    createComponents();
    createMenus();
    setUpdateHost(QStringLiteral(QVX_UPDATE_HOST));
    connect(m_driver.get(), &ScanDriver::updated, this, &TfrmMain::showScanUpdate);
    connect(m_driver.get(), &ScanDriver::catalogueSummary, this,
            [this](const QString& summary) { m_figures->showCatalogueSummary(summary); });
    connect(m_driver.get(), &ScanDriver::ended, this, &TfrmMain::endScan);
    // Escape closes the window whichever control has the focus: seen before any control acts.
    qApp->installEventFilter(this);
    // The window is created also when a step fails; the steps before the failure hold.
    try {
        FormCreate();
    } catch (const std::exception& error) {
        qvx::ErrorReporter::report(QString::fromUtf8(error.what()));
    } catch (...) {
        qvx::ErrorReporter::report(tr("An unknown error occurred."));
    }
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::setDesktopPlatform(std::unique_ptr<DesktopPlatform> platform)
{
    m_platform = std::move(platform);
    // A failure may be told after the window has gone (an answer that came late).
    m_platform->setFailureHandler([window = QPointer<TfrmMain>(this)](const std::string& message) {
        if (window)
            window->ShowPopup(QString::fromStdString(message));
    });
}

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
    actExportReport = makeAction(this, "actExportReport", tr("Export report to &CSV file..."));
    actOpenLastReport = makeAction(this, "actOpenLastReport", tr("Open &last report"));
    actCopyPath = makeAction(this, "actCopyPath", tr("&Copy path"));
    actCopyPath->setShortcut(QKeySequence::Copy);
    actCopyPath->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    connect(actScan, &QAction::triggered, this, &TfrmMain::actScanExecute);
    connect(actClose, &QAction::triggered, this, &TfrmMain::actCloseExecute);
    connect(actMore, &QAction::triggered, this, &TfrmMain::actMoreExecute);
    connect(actLess, &QAction::triggered, this, &TfrmMain::actLessExecute);
    connect(actPreferences, &QAction::triggered, this, &TfrmMain::actPreferencesExecute);
    connect(actAbout, &QAction::triggered, this, &TfrmMain::actAboutExecute);
    connect(actLocateExplorer, &QAction::triggered, this, &TfrmMain::actLocateExplorerExecute);
    connect(actExportLog, &QAction::triggered, this, &TfrmMain::actExportLogExecute);
    connect(actExportReport, &QAction::triggered, this, &TfrmMain::actExportReportExecute);
    connect(actOpenLastReport, &QAction::triggered, this, &TfrmMain::actOpenLastReportExecute);
    connect(actCopyPath, &QAction::triggered, this, &TfrmMain::actCopyPathExecute);
    connect(actVersionHistory, &QAction::triggered, this, &TfrmMain::actVersionHistoryExecute);
    connect(actViewReadme, &QAction::triggered, this, &TfrmMain::actViewReadmeExecute);
    connect(actCheckForUpdates, &QAction::triggered, this, &TfrmMain::actCheckForUpdatesExecute);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kRefreshIntervalMs);
    connect(Timer, &QTimer::timeout, this, &TfrmMain::TimerTimer);
}

void TfrmMain::createComponents()
{
    using namespace MainFormLayout;
    auto* client = make<QWidget>(this, "client");
    setCentralWidget(client);

    // Folder choice.
    gbOptions = make<QGroupBox>(client, "gbOptions");
    gbOptions->setTitle(tr("Folder to scan"));
    edDir = make<QLineEdit>(gbOptions, "edDir");
    edDir->setPlaceholderText(tr("Type a folder or choose one with the button"));
    auto* btnBrowseFolder = make<QToolButton>(gbOptions, "btnBrowseFolder");
    btnBrowseFolder->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnBrowseFolder->setToolTip(tr("Choose the folder to scan"));
    gbOptions->resize(initialClientWidth - 2 * margin, gbOptions->height());
    connect(btnBrowseFolder, &QToolButton::clicked, this, &TfrmMain::btnBrowseFolderClick);
    // Enter in the folder field starts the scan as Start does; a folder dropped on the window fills it.
    connect(edDir, &QLineEdit::returnPressed, actScan, &QAction::trigger);
    new FolderDropTarget(this, edDir);
    BrowseForFolder = new FolderPicker(this);
    BrowseForFolder->setObjectName(QStringLiteral("BrowseForFolder"));

    QGroupBox* gbProgress = createProgressGroup(client);
    QGroupBox* gbLog = createLogGroup(client);

    // Button row.
    btnScan = make<QPushButton>(client, "btnScan");
    btnExit = make<QPushButton>(client, "btnExit");
    btnDetails = make<QPushButton>(client, "btnDetails");
    btnScan->setText(startCaption());
    btnExit->setText(actClose->text());
    connect(btnScan, &QPushButton::clicked, actScan, &QAction::trigger);
    connect(btnExit, &QPushButton::clicked, actClose, &QAction::trigger);
    connect(btnDetails, &QPushButton::clicked, this, [this] { m_detailsAction->trigger(); });
    bindDetailsButton(actMore);

    // Tab follows the reading order: the folder and its button, the log, then the buttons.
    setTabOrder(edDir, btnBrowseFolder);
    setTabOrder(btnBrowseFolder, lbLog);
    setTabOrder(lbLog, btnScan);
    setTabOrder(btnScan, btnExit);
    setTabOrder(btnExit, btnDetails);

    // The outcome line: how the last scan or command ended, in words.
    lOutcome = makeLabel(this, "lOutcome", QString());
    lOutcome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->setObjectName(QStringLiteral("sbStatus"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(lOutcome, 1);

    m_geometry = std::make_unique<MainFormGeometry>(MainFormGeometry::Parts{
        .window = this,
        .options = gbOptions,
        .folder = edDir,
        .browse = btnBrowseFolder,
        .progress = gbProgress,
        .log = gbLog,
        .list = lbLog,
        .buttons = {btnScan, btnExit, btnDetails},
        .buttonCaptions = {startCaption(), stopCaption(), actClose->text(), actMore->text(), actLess->text()},
    });
    m_geometry->fitToFont();
}

// Live figures: one caption and one value per row. The values take the width the captions leave and
// never ask for more, so changing their texts during a scan moves nothing.
QGroupBox* TfrmMain::createProgressGroup(QWidget* client)
{
    using namespace MainFormLayout;
    auto* gbProgress = make<QGroupBox>(client, "gbProgress");
    gbProgress->setTitle(tr("Progress"));
    QLabel* lFilesProcessed = makeLabel(gbProgress, "lFilesProcessed", QStringLiteral("0 / 0"));
    QLabel* lKBProcessed = makeLabel(gbProgress, "lKBProcessed", QStringLiteral("0 KB / 0 KB"));
    QLabel* lReadSpeed = makeLabel(gbProgress, "lReadSpeed", QStringLiteral("0 KB/s"));
    QLabel* lTimeRunning = makeLabel(gbProgress, "lTimeRunning", QStringLiteral("00:00:00"));
    QLabel* lTimeRemaining = makeLabel(gbProgress, "lTimeRemaining", QStringLiteral("00:00:00"));
    QLabel* lFailures = makeLabel(gbProgress, "lFailures", QStringLiteral("0"));
    // Paths: a long one gives way in its middle.
    QLabel* lScanning = makeLabel<ElidedLabel>(gbProgress, "lScanning", QStringLiteral("N/A"));
    QLabel* lCurrentFile = makeLabel<ElidedLabel>(gbProgress, "lCurrentFile", QStringLiteral("N/A"));
    pbAll = make<QProgressBar>(gbProgress, "pbAll");
    pbAll->setRange(0, 100);
    pbAll->setValue(0);

    const std::pair<const char*, QString> captions[] = {
        {"sLabel1", tr("Files processed:")}, {"sLabel2", tr("Data processed:")},
        {"sLabel3", tr("Read speed:")},      {"sLabel4", tr("Time running:")},
        {"sLabel5", tr("Time remaining:")},  {"sLabel7", tr("Failures:")},
        {"sLabel8", tr("Folders:")},         {"sLabel6", tr("Current file:")},
        {"sLabel9", tr("Overall progress:")}};
    QWidget* const values[] = {lFilesProcessed, lKBProcessed, lReadSpeed,   lTimeRunning, lTimeRemaining,
                               lFailures,       lScanning,    lCurrentFile, pbAll};
    auto* rows = new QGridLayout(gbProgress);
    rows->setHorizontalSpacing(margin);
    rows->setVerticalSpacing(rowSpacing);
    rows->setColumnStretch(1, 1);
    for (int row = 0; row < static_cast<int>(std::size(values)); ++row) {
        rows->addWidget(makeLabel(gbProgress, captions[row].first, captions[row].second), row, 0);
        values[row]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        rows->addWidget(values[row], row, 1);
    }

    m_figures = std::make_unique<ScanFiguresView>(ScanFiguresView::Labels{
        .filesProcessed = lFilesProcessed,
        .kbProcessed = lKBProcessed,
        .readSpeed = lReadSpeed,
        .timeRunning = lTimeRunning,
        .timeRemaining = lTimeRemaining,
        .currentFile = lCurrentFile,
        .failures = lFailures,
        .scanning = lScanning,
        .gauge = pbAll,
    });
    return gbProgress;
}

// Failure log: each line a path, its reason beside it.
QGroupBox* TfrmMain::createLogGroup(QWidget* client)
{
    auto* gbLog = make<QGroupBox>(client, "gbLog");
    gbLog->setTitle(tr("Files that failed"));
    lbLog = make<QListWidget>(gbLog, "lbLog");
    lbLog->setUniformItemSizes(true);
    lbLog->setSelectionMode(QAbstractItemView::SingleSelection);
    lbLog->setContextMenuPolicy(Qt::CustomContextMenu);
    // The reason beside each path; a long path gives way in its middle.
    lbLog->setItemDelegate(new FindingDelegate(lbLog));
    lbLog->setTextElideMode(Qt::ElideMiddle);
    lbLog->addAction(actCopyPath); // Ctrl+C in the list
    m_findings = std::make_unique<FindingLog>(lbLog);

    QAction* sortByListing = makeAction(this, "actSortByListing", tr("In &scan order"));
    QAction* sortByPath = makeAction(this, "actSortByPath", tr("By &path"));
    QAction* sortByReason = makeAction(this, "actSortByReason", tr("By &reason"));
    auto* sortGroup = new QActionGroup(this);
    for (QAction* sort : {sortByListing, sortByPath, sortByReason}) {
        sort->setCheckable(true);
        sortGroup->addAction(sort);
    }
    sortByListing->setChecked(true);
    connect(sortByListing, &QAction::triggered, this, [this] { sortFindings(*lbLog, FindingSort::Listing); });
    connect(sortByPath, &QAction::triggered, this, [this] { sortFindings(*lbLog, FindingSort::Path); });
    connect(sortByReason, &QAction::triggered, this, [this] { sortFindings(*lbLog, FindingSort::Reason); });

    auto* pmLog = new QMenu(this);
    pmLog->setObjectName(QStringLiteral("pmLog"));
    addMenuItem(pmLog, "Findtarget1", actLocateExplorer);
    addMenuItem(pmLog, "Copypath1", actCopyPath)->setShortcut(actCopyPath->shortcut());
    addMenuItem(pmLog, "Exportlogtotextfile1", actExportLog);
    addMenuItem(pmLog, "Exportreport1", actExportReport);
    QMenu* sortMenu = pmLog->addMenu(tr("&Sort"));
    sortMenu->setObjectName(QStringLiteral("Sortlog1"));
    sortMenu->addActions({sortByListing, sortByPath, sortByReason});
    connect(lbLog, &QListWidget::customContextMenuRequested, this,
            [this, pmLog](const QPoint& at) { pmLog->popup(lbLog->viewport()->mapToGlobal(at)); });
    return gbLog;
}

void TfrmMain::createMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    QMenu* File1 = menuBar()->addMenu(tr("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    addMenuItem(File1, "Preferences1", actPreferences);
    addMenuItem(File1, "Openlastreport1", actOpenLastReport);
    addSeparator(File1, "N1");
    addMenuItem(File1, "Exit1", actClose)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* Help1 = menuBar()->addMenu(tr("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    addMenuItem(Help1, "Viewreadmetxt1", actViewReadme)->setShortcut(QKeySequence(Qt::Key_F1));
    addMenuItem(Help1, "Versionhistory1", actVersionHistory);
    addMenuItem(Help1, "Checkforupdates1", actCheckForUpdates);
    Help1->setToolTipsVisible(true); // why a command is not offered
    addSeparator(Help1, "N2");
    addMenuItem(Help1, "About1", actAbout);
}

void TfrmMain::FormCreate()
{
    smApplication->setActive(true);
    setWindowTitle(QStringLiteral("Quorvex"));
    resize(MainFormLayout::initialClientWidth, height());
    m_geometry->layOutCompactView();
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
    // Kept at once: a program killed later must not ask again.
    rsApplication.save();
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

// ---- Views -------------------------------------------------------------------------------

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
    m_geometry->followResize();
}

// A new font or skin changes what the texts need: the window is fitted to them again, so that none
// is cut. Either reaches the widgets one by one, so the window waits until all have it.
void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        queueRefit();
}

bool TfrmMain::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationFontChange)
        queueRefit();
    return QMainWindow::event(event);
}

void TfrmMain::queueRefit()
{
    if (m_refitQueued)
        return;
    m_refitQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refitQueued = false;
        m_geometry->refit();
    });
}

// Polished for the screen, the controls may want other sizes than those they were laid out with. On
// another screen the room for the window changes: it is fitted to that screen.
void TfrmMain::showEvent(QShowEvent* event)
{
    if (!m_shown) {
        m_shown = true;
        m_geometry->refit();
        connect(windowHandle(), &QWindow::screenChanged, this, &TfrmMain::queueRefit);
    }
    QMainWindow::showEvent(event);
}

void TfrmMain::actMoreExecute()
{
    bindDetailsButton(actLess);
    m_geometry->showDetailedView();
}

void TfrmMain::actLessExecute()
{
    bindDetailsButton(actMore);
    m_geometry->showCompactView();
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
    if (m_driver->running()) {
        m_driver->requestStop(); // the scan ends within moments; the window stays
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

bool TfrmMain::scanRunning() const
{
    return m_driver->running();
}

// Starts a scan, or asks the running one to stop; returns at once either way. The scan runs on
// threads of its own and the window shows its figures as they change (showScanUpdate).
void TfrmMain::actScanExecute()
{
    if (m_driver->running()) {
        m_driver->requestStop();
        return;
    }
    if (const QString problem = folderProblem(edDir->text()); !problem.isEmpty()) {
        ShowPopup(problem);
        edDir->setFocus();
        return;
    }

    btnScan->setText(stopCaption());
    m_progressPresenter->scanStarted();
    btnExit->setEnabled(false);
    gbOptions->setEnabled(false);
    m_findings->clear();
    m_figures->reset();
    m_scan = {};
    showOutcome(tr("Counting the files\u2026"));
    m_driver->start(edDir->text());
}

// The figures keep the order of a scan: the folders found while counting, then the folder count
// and the refresh timer when reading begins, then the current file, the failures, the file count
// and the gauge.
void TfrmMain::showScanUpdate(const ScanUpdate& update)
{
    m_scan = update.figures;
    if (update.folderQueued)
        m_figures->showFolder(textFromPath(*update.folderQueued));
    if (update.readingStarted) {
        m_figures->showReadingStarted(m_driver->folderCount() - 1);
        showOutcome(tr("Reading the files\u2026"));
        Timer->start();
    }
    if (update.currentFile)
        m_figures->showCurrentFile(textFromPath(*update.currentFile));
    bool failed = false;
    bool warned = false;
    // Failures and warnings share the list; lFailures counts the failures only.
    for (const ScanFinding& finding : update.findings) {
        m_findings->add(report::reportEntry(finding));
        (finding.kind() == FindingKind::Failure ? failed : warned) = true;
    }
    if (failed)
        m_figures->showFailures(m_scan);
    if (warned)
        m_figures->showWarnings(m_scan);
    if (m_figures->readingShown()) {
        m_figures->showFiles(m_scan);
        UpdateAllProgress();
    }
    if (!update.ended)
        emit scanFiguresChanged();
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
    if (QDir().mkpath(QFileInfo(file).absolutePath()))
        m_findings->saveReport(file);
}

// A Stop leaves the figures as last refreshed and the current file in place, and does not open
// the log.
void TfrmMain::endScan(ScanEnd end)
{
    // A scan stopped before it read anything, with nothing found, does not replace the report of
    // the scan before it, which may have taken hours.
    if (end != ScanEnd::StoppedCounting || !m_findings->entries().empty())
        saveLastReport();
    m_figures->showCachedFiles(m_scan);
    if (end == ScanEnd::Completed) {
        UpdateKBProcessed();
        m_figures->showNoCurrentFile();
        if (m_scan.FailureCount > 0)
            actMore->trigger();
    } else if (end == ScanEnd::Stopped) {
        m_figures->showStopped();
    }
    DefaultButtons();
    const ScanOutcome shown = outcome(end);
    showOutcome(ScanProgressPresenter::outcomeLine(shown));
    m_progressPresenter->scanEnded(shown);
    emit scanEnded(end == ScanEnd::Completed);
}

ScanOutcome TfrmMain::outcome(ScanEnd end) const
{
    ScanOutcome outcome{
        .stopped = end != ScanEnd::Completed,
        .filesProcessed = m_scan.FilesProcessed,
        .filesTotal = m_scan.filesToRead(),
        .failures = m_scan.FailureCount,
        .whileCounting = end == ScanEnd::StoppedCounting,
        .warnings = m_scan.WarningCount,
        .filesLeftForLater = m_scan.FilesTotal - m_scan.filesToRead(),
    };
    for (const report::ReportEntry& entry : m_findings->entries())
        if (entry.reasonCode == reasonCode(FindingReason::ContentChanged))
            ++outcome.silentChanges;
    return outcome;
}

void TfrmMain::showOutcome(const QString& text)
{
    lOutcome->setText(text);
    lOutcome->setToolTip(text);
}

void TfrmMain::DefaultButtons()
{
    Timer->stop();
    gbOptions->setEnabled(true);
    btnScan->setText(startCaption());
    btnExit->setEnabled(true);
    pbAll->setValue(0);
}

void TfrmMain::AddToLog(const QString& path)
{
    lbLog->addItem(path);
}

void TfrmMain::ShowPopup(const QString& message)
{
    qvx::ShowPopup(message); // the dialog's, not this method
}

// ---- Figures -----------------------------------------------------------------------------

QString TfrmMain::BytesToKBytes(qint64 Bytes)
{
    return QString::fromStdString(qvx::BytesToKBytes(Bytes)); // the core's, not this method
}

QString TfrmMain::SecToTime(qint32 Secs)
{
    return QString::fromStdString(qvx::SecToTime(Secs)); // the core's, not this method
}

void TfrmMain::UpdateAllProgress()
{
    const int percent = PercentDone(m_scan.BytesProcessed, m_scan.bytesToRead());
    if (m_figures->showPercent(percent))
        m_progressPresenter->showProgress(percent);
}

void TfrmMain::UpdateKBProcessed()
{
    m_figures->showKBProcessed(m_scan);
    UpdateTimeRunning();
}

// The scan object's stopwatch times the reading pass, up to now or to its end.
void TfrmMain::UpdateTimeRunning()
{
    m_figures->showRunning(m_driver->elapsedMs(), m_scan);
}

void TfrmMain::TimerTimer()
{
    UpdateKBProcessed();
}

// ---- Other commands ----------------------------------------------------------------------

void TfrmMain::actLocateExplorerExecute()
{
    if (const auto path = m_findings->selectedPath())
        m_platform->showInFileManager(*path);
}

void TfrmMain::viewProgramText(const QString& name)
{
    const QString file = ProgramFiles::locate(m_programFolder, name);
    if (file.isEmpty()) {
        ShowPopup(tr("File \"%1\" not found.").arg(name));
        return;
    }
    m_platform->openTextFile(pathFromText(file));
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

void TfrmMain::setUpdateHost(const QString& host)
{
    m_updateHost = host;
    const bool offered = !host.isEmpty();
    actCheckForUpdates->setEnabled(offered);
    actCheckForUpdates->setToolTip(offered
                                       ? QString()
                                       : tr("This build of Quorvex has no update server to ask. Updates come "
                                            "from where you got the program."));
}

void TfrmMain::actCheckForUpdatesExecute()
{
    if (m_updateHost.isEmpty())
        return;
    if (!UpdateCheck::startUpdater(m_programFolder, m_updateHost, QStringLiteral(QVX_VERSION_TEXT)))
        ShowPopup(tr("File \"%1\" not found.")
                      .arg(QFileInfo(UpdateCheck::updaterPath(m_programFolder)).fileName()));
}

// The dialogs have no owner and live only while they are shown.
void TfrmMain::actPreferencesExecute()
{
    TfrmOptions frmOptions(*smApplication, rsApplication, SkinFolder);
    // Kept at once, as the licence is: the options outlive a program that is killed.
    if (frmOptions.exec() == QDialog::Accepted)
        rsApplication.save();
}

void TfrmMain::actAboutExecute()
{
    TfrmAbout frmAbout(QStringLiteral(QVX_VERSION_TEXT), !m_updateHost.isEmpty());
    frmAbout.exec();
}

// The picker opens at the folder it held last: the previous export's or the folder field's.
void TfrmMain::actExportLogExecute()
{
    // A log of warnings alone has nothing to say.
    const QList<QByteArray> lines = m_findings->failedPathLines();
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
    else
        showOutcome(tr("Saved to %1").arg(QDir::toNativeSeparators(result.path)));
}

// The CSV report of every failure and warning, in the order of the listing, saved into a folder
// chosen as for the text log.
void TfrmMain::actExportReportExecute()
{
    if (m_findings->entries().empty()) {
        ShowPopup(tr("Nothing to export."));
        return;
    }
    if (!BrowseForFolder->execute(this))
        return;
    const QString file =
        QDir(BrowseForFolder->directory())
            .filePath(QStringLiteral("Quorvex Report %1.csv")
                          .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm"))));
    const QString reason = m_findings->saveReport(file);
    if (!reason.isEmpty())
        ShowPopup(tr("Unable to save the report.") + QLatin1Char('\n') + QDir::toNativeSeparators(file) +
                  QStringLiteral(": ") + reason);
    else
        showOutcome(tr("Saved to %1").arg(QDir::toNativeSeparators(file)));
}

// Shows the report that the last scan left, also after a restart, in place of the list.
void TfrmMain::actOpenLastReportExecute()
{
    if (m_driver->running())
        return;
    switch (m_findings->loadReport(lastReportFile())) {
    case FindingLog::LoadResult::Missing:
        ShowPopup(tr("There is no report of an earlier scan."));
        return;
    case FindingLog::LoadResult::Damaged:
        ShowPopup(tr("The report of the last scan cannot be read."));
        return;
    case FindingLog::LoadResult::Loaded:
        break;
    }
    m_scan = {};
    for (const report::ReportEntry& entry : m_findings->entries()) {
        if (entry.kind == FindingKind::Failure)
            ++m_scan.FailureCount;
        else
            ++m_scan.WarningCount;
    }
    m_figures->showFailures(m_scan);
    m_figures->showWarnings(m_scan);
    if (m_detailsAction == actMore)
        actMore->trigger();
}

void TfrmMain::actCopyPathExecute()
{
    const QString text = m_findings->selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(QDir::toNativeSeparators(text));
}

} // namespace qvx
