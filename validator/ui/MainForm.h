// TfrmMain: the validator's main window. It holds the folder to scan, runs the scan on the GUI
// thread (the scan core calls back after every entry and block), shows the live figures and the
// failure log, switches between the compact and the detailed view, and reads and keeps the
// settings: folder, skin, licence agreement and its own position.
#pragma once

#include "DesktopPlatform.h"
#include "HRTimer.h"
#include "PropertySaver.h"
#include "ScanObserver.h"
#include "ScanState.h"

#include <QMainWindow>
#include <chrono>
#include <memory>

class FolderPicker;
namespace qvx {
class ScanProgressPresenter;
}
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
class TfrmMain : public QMainWindow, private qvx::ScanObserver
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

    // The counters of the current or last scan (the log export reads FailureCount).
    const qvx::ScanState& scanState() const { return m_scan; }

    // Folder searched first for readme.txt and changelog.txt; the executable's folder by default.
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    void setDesktopPlatform(std::unique_ptr<DesktopPlatform> platform) { m_platform = std::move(platform); }
    // Least time between two handlings of pending events during a scan. Zero handles them after
    // every entry and block; the default keeps that nearly free when nothing is pending.
    void setPumpInterval(std::chrono::microseconds interval) { m_pumpInterval = interval; }
    // The progress in the window title and the notification at the end of a scan.
    qvx::ScanProgressPresenter& progressPresenter() { return *m_progressPresenter; }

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
    void actVersionHistoryExecute();
    void actViewReadmeExecute();
    void actCheckForUpdatesExecute();
    void btnBrowseFolderClick();
    void TimerTimer();

    void FoldersToSL(const QString& Root, std::vector<std::filesystem::path>& List);
    void ReadAFile(const std::filesystem::path& file);
    void UpdateAllProgress();
    void UpdateKBProcessed();
    void UpdateTimeRunning();

    // Scan core hooks.
    void folderQueued(const std::filesystem::path& folder) override;
    void fileStarted(const std::filesystem::path& file) override;
    void fileFailed(const std::filesystem::path& file) override;
    void fileProcessed() override;
    void progressChanged() override;
    void pumpEvents() override;
    // Writes the current file and the file count, when they changed, to their labels.
    void showPendingFigures();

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

    qvx::ScanState m_scan;
    std::unique_ptr<qvx::THighResTimer> Stopwatch;
    std::unique_ptr<DesktopPlatform> m_platform;
    std::unique_ptr<qvx::ScanProgressPresenter> m_progressPresenter;
    QString m_programFolder;
    std::chrono::microseconds m_pumpInterval{std::chrono::milliseconds(4)};
    std::chrono::steady_clock::time_point m_lastPump;
    QAction* m_detailsAction = nullptr;
    // Figures of the reading pass not yet on their labels (see showPendingFigures).
    std::filesystem::path::string_type m_pendingFile;
    bool m_currentFilePending = false;
    bool m_filesProcessedPending = false;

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
    QAction* actVersionHistory;
    QAction* actViewReadme;
    QAction* actCheckForUpdates;
};
