// TfrmMain: the validator's main window. It holds the folder to scan, starts and stops the scan
// object of the core (which reads on threads of its own) and shows its live figures and failure
// log, switches between the compact and the detailed view, and reads and keeps the settings:
// folder, skin, how to read, licence agreement and its own position.
#pragma once

#include "validator/core/ScanEngine.h"
#include "validator/core/ScanState.h"
#include "validator/report/CsvReport.h"
#include "validator/settings/PropertySaver.h"
#include "validator/ui/DesktopPlatform.h"

#include <QMainWindow>
#include <atomic>
#include <memory>

class FolderPicker;
namespace qvx {
class ContentCatalogue;
class ScanProgressPresenter;
} // namespace qvx
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class SettingsStore;
class SkinManager;

// Components carry their published names (also their objectName); other members use m_.
class TfrmMain : public QMainWindow, private qvx::ScanListener
{
    Q_OBJECT

public:
    // The store is loaded and outlives the window. programFolder holds the texts, the licence and
    // the default skin folder; empty means the executable's folder. On a first run the licence is
    // asked for before this returns.
    explicit TfrmMain(SettingsStore& store, const QString& programFolder = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The user disagreed with the licence while the window was being created: the program ends
    // without showing the window and without writing the settings.
    bool licenceRefused() const { return m_licenceRefused; }

    static QString BytesToKBytes(qint64 Bytes);
    static QString SecToTime(qint32 Secs);

    // Puts the window into the idle state.
    void DefaultButtons();
    // Appends one line to the failure log; nothing else (no scrolling, no selection).
    void AddToLog(const QString& path);
    // Shows the message in the message dialog and returns when the user has closed it.
    void ShowPopup(const QString& message);
    // A folder named when the program was started: it takes the stored folder's place in the folder
    // field. The scan is not started.
    void setStartFolder(const QString& folder);

    // The figures of the current or last scan as shown (the log export reads FailureCount).
    const qvx::ScanState& scanState() const { return m_scan; }
    // The scan object behind the figures.
    const qvx::ScanEngine& scanEngine() const { return m_engine; }
    // A scan runs from Start until the window has shown its end.
    bool scanRunning() const { return m_scanRunning; }

    // Where the report of the last scan is kept between runs; the per-user data folder by default
    // (see lastReportFile).
    void setReportFolder(const QString& folder) { m_reportFolder = folder; }
    QString lastReportFile() const;

    // Folder searched first for readme.txt and changelog.txt; the executable's folder by default.
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    void setDesktopPlatform(std::unique_ptr<DesktopPlatform> platform) { m_platform = std::move(platform); }
    // The progress in the window title and the notification at the end of a scan.
    qvx::ScanProgressPresenter& progressPresenter() { return *m_progressPresenter; }

signals:
    // The figures on screen have changed during a scan (at most every few milliseconds).
    void scanFiguresChanged();
    // A scan has ended and the window is idle again; completed is false after a Stop.
    void scanEnded(bool completed);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createComponents();
    void createActions();
    void createMenus();
    void FormCreate();
    void FormResize();
    bool FormCloseQuery();
    void FormClose();
    bool FormKeyDown(QKeyEvent* key);

    // Start-up and shut-down steps of the settings (folder field, skins, licence).
    void loadSettings();
    void askForLicence();
    void saveSettings();

    void actScanExecute();
    void actCloseExecute();
    void actMoreExecute();
    void actLessExecute();
    void actPreferencesExecute();
    void actAboutExecute();
    void actLocateExplorerExecute();
    void actExportLogExecute();
    void actExportReportExecute();
    void actOpenLastReportExecute();
    void actCopyPathExecute();
    void actVersionHistoryExecute();
    void actViewReadmeExecute();
    void actCheckForUpdatesExecute();
    void btnBrowseFolderClick();
    void TimerTimer();

    void UpdateAllProgress();
    void UpdateKBProcessed();
    void UpdateTimeRunning();

    // Any thread: the scan has news; showScanUpdate runs soon on the window's thread.
    void scanEvent() override;
    // Shows what the scan object has changed since last time, and its end.
    void showScanUpdate();
    void showFinding(const qvx::ScanFinding& finding);
    void addEntry(qvx::report::ReportEntry entry);
    void showWarningCount();
    // Keeps the whole list as the last scan's report, so that closing the window loses nothing.
    void saveLastReport();
    std::shared_ptr<qvx::ContentCheck> openCatalogue();
    void showScanNotes(const std::vector<qvx::ScanNote>& notes, bool catalogueDropped);
    void endScan(qvx::ScanEnd end);

    // Geometry of the client area (below the menu bar) and the window's size limits.
    int clientHeight() const;
    void setClientHeight(int height);
    void setButtonsTop(int top);
    void centreButtons();
    void followClientWidth();
    void layOutLog();
    void clearSizeLimits();
    void setCompactSizeLimits();
    void setDetailedSizeLimits();
    void bindDetailsButton(QAction* action);

    void viewProgramText(const QString& name);

    // Settings store (its XML file included) and property saver.
    SettingsStore& rsApplication;
    PropertySaver rspApplication;
    SkinManager* smApplication;
    // The skin folder in use and whether the licence has been agreed to, shared with the dialogs.
    QString SkinFolder;
    bool EULAAccepted = false;
    bool m_licenceRefused = false;

    std::unique_ptr<DesktopPlatform> m_platform;
    std::unique_ptr<qvx::ScanProgressPresenter> m_progressPresenter;
    QString m_programFolder;
    QAction* m_detailsAction = nullptr;

    // The scan: the figures last shown, and whether a scan runs from the window's point of view.
    qvx::ScanState m_scan;
    bool m_scanRunning = false;
    // The running scan's catalogue of file contents, when the options ask for one.
    std::shared_ptr<qvx::ContentCatalogue> m_catalogue;
    bool m_readingShown = false;
    std::int32_t m_shownFilesProcessed = -1;
    // Set while a showScanUpdate is queued; before m_engine, which may use it until it goes.
    std::atomic<bool> m_updateQueued{false};
    qvx::ScanEngine m_engine{this};
    // Takes the scan's figures onto the labels a few dozen times a second while it runs.
    QTimer* m_viewTimer;
    // Every failure and warning of the scan (or report) shown, in the order of the listing.
    std::vector<qvx::report::ReportEntry> m_entries;
    QString m_reportFolder;

    QGroupBox* gbOptions;
    QLineEdit* edDir;
    QToolButton* btnBrowseFolder;
    FolderPicker* BrowseForFolder;
    QGroupBox* gbProgress;
    QLabel* sLabel1;
    QLabel* sLabel2;
    QLabel* sLabel3;
    QLabel* sLabel4;
    QLabel* sLabel5;
    QLabel* sLabel6;
    QLabel* sLabel7;
    QLabel* sLabel8;
    QLabel* sLabel9;
    QLabel* lFilesProcessed;
    QLabel* lKBProcessed;
    QLabel* lReadSpeed;
    QLabel* lTimeRunning;
    QLabel* lTimeRemaining;
    QLabel* lCurrentFile;
    QLabel* lFailures;
    QLabel* lScanning;
    QProgressBar* pbAll;
    QGroupBox* gbLog;
    QListWidget* lbLog;
    QMenu* pmLog;
    QAction* Findtarget1;
    QAction* Exportlogtotextfile1;
    QAction* Exportreport1;
    QAction* Copypath1;
    QMenu* Sortlog1;
    QAction* Openlastreport1;
    QPushButton* btnScan;
    QPushButton* btnExit;
    QPushButton* btnDetails;
    QMenu* File1;
    QMenu* Help1;
    QAction* Preferences1;
    QAction* N1;
    QAction* Exit1;
    QAction* Viewreadmetxt1;
    QAction* Versionhistory1;
    QAction* Checkforupdates1;
    QAction* N2;
    QAction* About1;
    QTimer* Timer;

    QAction* actScan;
    QAction* actClose;
    QAction* actMore;
    QAction* actLess;
    QAction* actPreferences;
    QAction* actAbout;
    QAction* actLocateExplorer;
    QAction* actExportLog;
    QAction* actExportReport;
    QAction* actOpenLastReport;
    QAction* actCopyPath;
    QAction* actSortByListing;
    QAction* actSortByPath;
    QAction* actSortByReason;
    QAction* actVersionHistory;
    QAction* actViewReadme;
    QAction* actCheckForUpdates;
};
