// TfrmMain: the validator's main window. It holds the folder to scan, starts and stops the scan
// (ScanDriver runs it), shows its live figures (ScanFiguresView) and its failures and warnings
// (FindingLog), switches between the compact and the detailed view (MainFormGeometry), and reads and
// keeps the settings: folder, skin, licence agreement and its own position.
#pragma once

#include "validator/core/ScanEngine.h"
#include "validator/core/ScanState.h"
#include "validator/settings/PropertySaver.h"
#include "validator/ui/DesktopPlatform.h"
#include "validator/ui/ScanProgressPresenter.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qvx {

class FindingLog;
class FolderPicker;
class MainFormGeometry;
class ScanDriver;
class ScanFiguresView;
class SettingsStore;
class SkinManager;

// Components carry their published names (also their objectName); other members use m_. Components that
// the window no longer reads once it is built (the figures, the groups, the log's menu) are not members:
// they are found by their objectName.
class TfrmMain : public QMainWindow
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

    // A folder named when the program was started: it takes the stored folder's place in the folder
    // field. The scan is not started.
    void setStartFolder(const QString& folder);

    // The figures of the current or last scan as shown (the log export reads FailureCount).
    const ScanState& scanState() const { return m_scan; }
    // A scan runs from Start until the window has shown its end.
    bool scanRunning() const;

    // Where the report of the last scan is kept between runs; the per-user data folder by default
    // (see lastReportFile).
    void setReportFolder(const QString& folder) { m_reportFolder = folder; }
    QString lastReportFile() const;

    // Folder searched first for readme.txt and changelog.txt; the executable's folder by default.
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    // What the platform cannot do is shown in the message dialog.
    void setDesktopPlatform(std::unique_ptr<DesktopPlatform> platform);
    // The update server that "Check for updates" sends the updater to; the build's by default. Without
    // one the command is not offered: disabled, its tooltip says why.
    void setUpdateHost(const QString& host);
    // The progress in the window title and the notification at the end of a scan.
    ScanProgressPresenter& progressPresenter() { return *m_progressPresenter; }

signals:
    // The figures on screen have changed during a scan (at most every few milliseconds).
    void scanFiguresChanged();
    // A scan has ended and the window is idle again; completed is false after a Stop.
    void scanEnded(bool completed);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createComponents();
    QGroupBox* createProgressGroup(QWidget* client);
    QGroupBox* createLogGroup(QWidget* client);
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

    // Puts the window into the idle state.
    void DefaultButtons();
    // Appends one line to the failure log; nothing else (no scrolling, no selection).
    void AddToLog(const QString& path);
    // Shows the message in the message dialog and returns when the user has closed it.
    void ShowPopup(const QString& message);
    static QString BytesToKBytes(qint64 Bytes);
    static QString SecToTime(qint32 Secs);
    void UpdateAllProgress();
    void UpdateKBProcessed();
    void UpdateTimeRunning();

    // What the scan reports, shown.
    void showScanUpdate(const ScanUpdate& update);
    void endScan(ScanEnd end);
    // What the last scan came to, as the title, the notification and the outcome line tell it.
    ScanOutcome outcome(ScanEnd end) const;
    // The outcome line in the status bar: how the last scan or command ended.
    void showOutcome(const QString& text);
    // Keeps the whole list as the last scan's report, so that closing the window loses nothing.
    void saveLastReport();

    void bindDetailsButton(QAction* action);
    // Fits the window to its texts again once the events at hand are handled.
    void queueRefit();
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
    std::unique_ptr<ScanProgressPresenter> m_progressPresenter;
    QString m_programFolder;
    QString m_reportFolder;
    QString m_updateHost;
    QAction* m_detailsAction = nullptr;
    // A change of style waits for every widget to take it before the window is fitted again.
    bool m_refitQueued = false;
    bool m_shown = false;

    // The figures last shown: of the scan, or of the report opened.
    ScanState m_scan;
    std::unique_ptr<ScanFiguresView> m_figures;
    std::unique_ptr<FindingLog> m_findings;
    std::unique_ptr<MainFormGeometry> m_geometry;
    // Goes first, with the scan it runs, while the widgets it reports to are still there.
    std::unique_ptr<ScanDriver> m_driver;

    QGroupBox* gbOptions;
    QLineEdit* edDir;
    FolderPicker* BrowseForFolder;
    QProgressBar* pbAll;
    QListWidget* lbLog;
    QPushButton* btnScan;
    QPushButton* btnExit;
    QPushButton* btnDetails;
    QTimer* Timer;
    QLabel* lOutcome;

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
    QAction* actVersionHistory;
    QAction* actViewReadme;
    QAction* actCheckForUpdates;
};

} // namespace qvx
