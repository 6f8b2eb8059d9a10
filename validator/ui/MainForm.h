// TfrmMain: the validator's main window. It holds the folder to scan, runs the scan on the GUI
// thread (the scan core calls back after every entry and block), shows the live figures and the
// failure log, and switches between the compact and the detailed view.
#pragma once

#include "DesktopPlatform.h"
#include "HRTimer.h"
#include "ScanObserver.h"
#include "ScanState.h"

#include <QMainWindow>
#include <chrono>
#include <memory>

class FolderPicker;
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

// Components carry their published names (also their objectName); other members use m_.
class TfrmMain : public QMainWindow, private qvx::ScanObserver
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    static QString BytesToKBytes(qint64 Bytes);
    static QString SecToTime(qint32 Secs);

    // Puts the window into the idle state.
    void DefaultButtons();
    // Appends one line to the failure log; nothing else (no scrolling, no selection).
    void AddToLog(const QString& path);

    // The counters of the current or last scan (the log export reads FailureCount).
    const qvx::ScanState& scanState() const { return m_scan; }

    // Folder searched first for readme.txt and changelog.txt; the executable's folder by default.
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    void setDesktopPlatform(std::unique_ptr<DesktopPlatform> platform) { m_platform = std::move(platform); }
    // Least time between two handlings of pending events during a scan. Zero handles them after
    // every entry and block; the default keeps that nearly free when nothing is pending.
    void setPumpInterval(std::chrono::microseconds interval) { m_pumpInterval = interval; }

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
    void btnBrowseFolderClick();
    void TimerTimer();

    void FoldersToSL(const QString& Root, std::vector<std::filesystem::path>& List);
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

    qvx::ScanState m_scan;
    std::unique_ptr<qvx::THighResTimer> Stopwatch;
    std::unique_ptr<DesktopPlatform> m_platform;
    QString m_programFolder;
    std::chrono::microseconds m_pumpInterval{std::chrono::milliseconds(4)};
    std::chrono::steady_clock::time_point m_lastPump;
    QAction* m_detailsAction = nullptr;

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
};
