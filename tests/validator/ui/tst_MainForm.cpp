// The validator's main window end to end: scans of real trees, Stop, close and Escape from inside
// a running scan, the two views and their size rules, messages, readme and locate, the options and
// about dialogs, and the failure log export.
// Covers validator/ui/MainForm.cpp and what it delegates to: FindingLog.cpp, FindingList.cpp,
// ScanFiguresView.cpp, InformationForm.cpp, MainFormGeometry.cpp; validator/ui/ScanDriver.cpp has no test of
// its own and is covered through the window's scans here.
#include "common/base/PathText.h"
#include "tests/support/OpenFiles.h"
#include "tests/support/ScopedMount.h"
#include "tests/support/TestFileSystem.h"
#include "tests/validator/ui/WindowTestSupport.h"
#include "validator/dialogs/AboutForm.h"
#include "validator/dialogs/FolderEdit.h"
#include "validator/dialogs/OptionsForm.h"
#include "validator/settings/SkinManager.h"
#include "validator/ui/FindingList.h"
#include "validator/ui/InformationForm.h"
#include "validator/ui/MainForm.h"
#ifdef QVX_HAVE_CATALOGUE
#include "validator/catalogue/ContentCatalogue.h"
#endif

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class RecordingPlatform : public qvx::DesktopPlatform
{
public:
    void showInFileManager(const fs::path& file) override
    {
        shown << qvx::textFromPath(file);
        shownPaths.push_back(file);
    }
    void openTextFile(const fs::path& file) override { opened << qvx::textFromPath(file); }
    QStringList shown;
    std::vector<fs::path> shownPaths;
    QStringList opened;
};

void symlinkTo(const QString& target, const QString& link)
{
    fs::create_symlink(target.toStdString(), link.toStdString());
}

struct Window
{
    explicit Window(const QString& programFolder = QCoreApplication::applicationDirPath())
        : w(store, programFolder)
    {
        auto platform = std::make_unique<RecordingPlatform>();
        desktop = platform.get();
        w.setDesktopPlatform(std::move(platform));
        w.setReportFolder(settingsDir.filePath(QStringLiteral("data")));
    }
    template <typename T = QWidget> T* get(const char* name)
    {
        T* child = w.findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    QString text(const char* label) { return get<QLabel>(label)->text(); }
    QAction* action(const char* name) { return get<QAction>(name); }
    // Starts a scan and waits until the window is idle again.
    void scan(const QString& folder)
    {
        start(folder);
        QTRY_VERIFY_WITH_TIMEOUT(!w.scanRunning(), 60000);
    }
    // Starts a scan; it runs on while the test goes on.
    void start(const QString& folder)
    {
        get<QLineEdit>("edDir")->setText(folder);
        action("actScan")->trigger();
    }
    // How the scans of this window read.
    void readWith(bool device, int readers)
    {
        store.writeBool(qvx::SettingsKeys::kDeviceReads, device);
        store.writeText(qvx::SettingsKeys::kReaders, readers > 0 ? QString::number(readers) : QString());
    }
    // The reason drawn beside each line, as "Warning: ..." for a warning.
    QStringList reasons()
    {
        QStringList texts;
        auto* list = get<QListWidget>("lbLog");
        for (int i = 0; i < list->count(); ++i)
            texts << qvx::reasonText(*list->item(i));
        return texts;
    }
    QStringList log()
    {
        QStringList lines;
        auto* list = get<QListWidget>("lbLog");
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    void verifyIdle()
    {
        QCOMPARE(get<QPushButton>("btnScan")->text(), QStringLiteral("&Start"));
        QVERIFY(get<QPushButton>("btnExit")->isEnabled());
        QVERIFY(get<QGroupBox>("gbOptions")->isEnabled());
        QVERIFY(!get<QTimer>("Timer")->isActive());
        QCOMPARE(get<QProgressBar>("pbAll")->value(), 0);
    }

    QTemporaryDir settingsDir;
    qvx::SettingsStore store = agreedStore(settingsDir.filePath(QStringLiteral("qvx.xml")));
    qvx::TfrmMain w;
    RecordingPlatform* desktop = nullptr;
};

std::size_t threadCount()
{
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

int bottomOf(const QWidget* widget)
{
    return widget->y() + widget->height();
}

// Chooses folder in the folder picker (a QFileDialog) and confirms it.
void pickFolder(QWidget* modal, const QString& folder)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY2(dialog, modal->metaObject()->className());
    dialog->selectFile(folder);
    QMetaObject::invokeMethod(dialog, "accept");
}

// The background colour of the widget as it is drawn now, taken clear of its text.
QColor backgroundColour(QWidget* widget)
{
    return widget->grab().toImage().pixelColor(3, 3);
}

// In the options dialog: sets the skin folder, picks the skin and answers with the given button.
void answerOptions(const QString& folder, const QString& skin, const char* button)
{
    whenShown<qvx::TfrmOptions>([folder, skin, button](qvx::TfrmOptions* dialog) {
        dialog->findChild<qvx::FolderEdit*>(QStringLiteral("edSkinFolder"))->setText(folder);
        auto* skins = dialog->findChild<QComboBox*>(QStringLiteral("cbSkins"));
        skins->setCurrentIndex(skins->findText(skin));
        dialog->findChild<QPushButton*>(QLatin1String(button))->click();
    });
}

} // namespace

class tst_MainForm : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A skin folder with one folder skin, "Red", that paints every push button red.
    QString makeRedSkinFolder(const QString& name)
    {
        const QString folder = makeFolder(name);
        makeFolder(name + "/Red");
        writeText(folder + "/Red/skin.qss", "QPushButton { background: rgb(200, 0, 0); border: none; }");
        return folder;
    }

    QString makeFolder(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        fs::create_directories(path.toStdString());
        return path;
    }

    // root: a.bin(512) b.bin(16385) empty  sub/c.bin(1000)  sub/deeper/  loop -> . (folder link)
    //       fifo  "bad name, 1" -> missing (fails to open)  mem -> /proc/self/mem (fails to read)
    QString makeFailingTree(const QString& name)
    {
        const QString root = makeFolder(name);
        makeFolder(name + "/sub/deeper");
        writeFile(root + "/a.bin", 512);
        writeFile(root + "/b.bin", 16385);
        writeFile(root + "/empty", 0);
        writeFile(root + "/sub/c.bin", 1000);
        symlinkTo(".", root + "/loop");
        symlinkTo("missing", root + "/bad name, 1");
        symlinkTo("/proc/self/mem", root + "/mem");
        mkfifo((root + "/fifo").toLocal8Bit().constData(), 0600);
        return root;
    }

    // Several folders of files far too large (holes) to be read before a Stop, and one file that
    // fails to open.
    QString makeReadingTree(const QString& name)
    {
        const QString root = makeFolder(name);
        for (int folder = 0; folder < 3; ++folder) {
            const QString sub = makeFolder(QStringLiteral("%1/f%2").arg(name).arg(folder));
            for (int file = 0; file < 4; ++file) {
                const QString path = QStringLiteral("%1/%2.bin").arg(sub).arg(file);
                writeFile(path, 0);
                fs::resize_file(path.toStdString(), std::uintmax_t{1} << 40);
            }
        }
        symlinkTo("missing", root + "/dangling");
        return root;
    }

    fs::path fuseMountPoint(const QString& name) { return fs::path(m_dir.filePath(name).toStdString()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QStandardPaths::setTestModeEnabled(true);
    }

    void startsIdleInTheCompactView()
    {
        Window win;
        QCOMPARE(win.w.windowTitle(), QStringLiteral("Quorvex"));
        win.verifyIdle();
        QVERIFY(win.get<QGroupBox>("gbLog")->isHidden());
        QCOMPARE(win.text("lFilesProcessed"), QStringLiteral("0 / 0"));
        QCOMPARE(win.text("lCurrentFile"), QStringLiteral("N/A"));
        for (const char* name : {"File1", "Help1", "pmLog"})
            QVERIFY(win.w.findChild<QMenu*>(name));
        for (const char* name :
             {"Preferences1", "Exit1", "About1", "Versionhistory1", "Viewreadmetxt1", "N1", "N2",
              "Findtarget1", "Exportlogtotextfile1", "actExportLog", "actPreferences", "actAbout"})
            QVERIFY2(win.w.findChild<QAction*>(name), name);
        for (int i = 1; i <= 9; ++i)
            QVERIFY(win.w.findChild<QLabel*>(QStringLiteral("sLabel%1").arg(i)));
        QVERIFY(win.w.findChild<QToolButton*>("btnBrowseFolder"));
        QVERIFY(win.w.findChild<QObject*>("BrowseForFolder"));
    }

    void scanWithFailuresShowsFiguresAndOpensTheLog()
    {
        const QString root = makeFailingTree("failing");
        Window win;
        win.w.show();
        win.scan(root + "/"); // typed with a trailing separator: never doubled

        win.verifyIdle();
        QCOMPARE(win.text("lFilesProcessed"), QStringLiteral("5 / 6")); // the dangling link never opened
        QCOMPARE(win.text("lFailures"), QStringLiteral("2"));
        QCOMPARE(win.text("lKBProcessed"), QStringLiteral("17 KB / 17 KB")); // 17897 bytes
        QCOMPARE(win.text("lScanning"), QStringLiteral("2 folders"));        // the folder link is not one
        QCOMPARE(win.text("lCurrentFile"), QStringLiteral("N/A"));
        QCOMPARE(win.text("lTimeRemaining"), QStringLiteral("00:00:00"));
        // Read in far less than a second: no speed can be told from it.
        QCOMPARE(win.text("lReadSpeed"), QStringLiteral("\u2014"));
        QCOMPARE(win.text("lOutcome"), QStringLiteral("Done: 5 files read, 2 failures"));
        QVERIFY(win.get("lOutcome")->isVisible());
        QStringList log = win.log();
        log.sort();
        QCOMPARE(log, (QStringList{root + "/bad name, 1", root + "/mem"}));
        QCOMPARE(win.w.scanState().FailureCount, 2);

        QVERIFY(win.get<QGroupBox>("gbLog")->isVisible()); // opened by itself
        QCOMPARE(win.get<QPushButton>("btnDetails")->text(), win.action("actLess")->text());

        // Locate: nothing without a selected line, the exact path with one.
        win.action("actLocateExplorer")->trigger();
        QVERIFY(win.desktop->shown.isEmpty());
        auto* list = win.get<QListWidget>("lbLog");
        const int blankRow = win.log().indexOf(root + "/bad name, 1");
        list->setCurrentRow(blankRow);
        win.get<QAction>("Findtarget1")->trigger();
        QCOMPARE(win.desktop->shown, QStringList{root + "/bad name, 1"});

        // A second scan starts from nothing.
        fs::remove((root + "/bad name, 1").toStdString());
        fs::remove((root + "/mem").toStdString());
        win.scan(root);
        QVERIFY(win.log().isEmpty());
        QCOMPARE(win.text("lFailures"), QStringLiteral("0"));
        QCOMPARE(win.text("lFilesProcessed"), QStringLiteral("4 / 4"));
        QCOMPARE(win.text("lOutcome"), QStringLiteral("Done: all 4 files read"));
        QCOMPARE(win.w.scanState().FailureCount, 0);
        win.verifyIdle();
    }

    void scanOfAnEmptyFolder()
    {
        Window win;
        win.scan(makeFolder("nothing"));
        QCOMPARE(win.text("lScanning"), QStringLiteral("0 folders"));
        QCOMPARE(win.text("lKBProcessed"), QStringLiteral("0 KB / 0 KB"));
        QCOMPARE(win.text("lFilesProcessed"), QStringLiteral("0 / 0"));
        QCOMPARE(win.text("lReadSpeed"), QStringLiteral("\u2014"));
        QCOMPARE(win.text("lOutcome"), QStringLiteral("Done: the folder holds no files"));
        QVERIFY(win.get<QGroupBox>("gbLog")->isHidden());
        win.verifyIdle();
    }

#ifdef QVX_HAVE_CATALOGUE
    // With the catalogue on, the first scan says that it only records, and a later one lists a file
    // whose content changed though its size and time did not; each scan lets go of the catalogue.
    void rememberedContentsReportASilentChange()
    {
        const QString root = makeFolder("remembered");
        writeFile(root + "/kept.bin", 4000);
        writeFile(root + "/rotten.bin", 5000);
        Window win;
        win.store.writeBool(qvx::SettingsKeys::kRememberContents, true);
        win.store.writeText(qvx::SettingsKeys::kCatalogueFile, m_dir.filePath("remembered.sqlite"));
        win.w.show();
        win.scan(root);
        auto* note = win.w.findChild<QMessageBox*>(QStringLiteral("catalogueNote"));
        QVERIFY(note);
        QVERIFY2(note->text().contains(QStringLiteral("only recorded")), qPrintable(note->text()));
        note->close();
        QVERIFY(win.log().isEmpty());

        const fs::path rotten = (root + "/rotten.bin").toStdString();
        const fs::file_time_type modified = fs::last_write_time(rotten);
        {
            std::fstream io(rotten, std::ios::binary | std::ios::in | std::ios::out);
            io.seekp(100);
            io.put('\x7f');
        }
        fs::last_write_time(rotten, modified);
        win.scan(root);
        QCOMPARE(win.log(), QStringList{root + "/rotten.bin"});
        QCOMPARE(win.w.scanState().FailureCount, 1);
        const QString summary = win.get<QLabel>("lFailures")->toolTip();
        QVERIFY2(summary.contains(QStringLiteral("1 unchanged, 1 changed without a modification")),
                 qPrintable(summary));
        QTRY_VERIFY(!win.w.findChild<QMessageBox*>(QStringLiteral("catalogueNote")));
    }

    // With a share a scan set in the options, the window's catalogue scan reads that share, the files
    // never read first, and its figures end full against what it read.
    void aShareAScanReadsThatShareOfTheFolder()
    {
        const QString root = makeFolder("shared");
        for (int i = 0; i < 4; ++i)
            writeFile(root + QStringLiteral("/f%1.bin").arg(i), 4096);
        Window win;
        win.store.writeBool(qvx::SettingsKeys::kRememberContents, true);
        win.store.writeText(qvx::SettingsKeys::kCatalogueFile, m_dir.filePath("shared.sqlite"));
        win.store.writeBool(qvx::SettingsKeys::kCheckPortion, true);
        win.store.writeText(qvx::SettingsKeys::kPortionPercent, QStringLiteral("50"));
        win.w.show();
        win.scan(root);
        if (auto* note = win.w.findChild<QMessageBox*>(QStringLiteral("catalogueNote")))
            note->close();
        QCOMPARE(win.w.scanState().FilesTotal, 4);
        QCOMPARE(win.w.scanState().FilesProcessed, 2);
        QCOMPARE(win.text("lFilesProcessed"), QStringLiteral("2 / 2"));
        QCOMPARE(win.text("lKBProcessed"), QStringLiteral("8 KB / 8 KB"));
        QCOMPARE(win.text("lTimeRemaining"), QStringLiteral("00:00:00"));
        QVERIFY2(
            win.text("lOutcome").startsWith(QStringLiteral("Done: 2 files read, 2 left for later scans")),
            qPrintable(win.text("lOutcome")));
        win.verifyIdle();
    }

    // A catalogue that another scan holds is no reason to hold the window or to skip the scan: the
    // files are read without it, and the note says why.
    void aCatalogueInUseLeavesTheScanReadingWithoutIt()
    {
        const QString root = makeFolder("held");
        writeFile(root + "/a.bin", 3000);
        const QString database = m_dir.filePath("held.sqlite");
        std::vector<std::string> notes;
        const auto holder =
            qvx::OpenContentCatalogue(qvx::pathFromText(root), qvx::pathFromText(database), false, notes);
        Window win;
        win.store.writeBool(qvx::SettingsKeys::kRememberContents, true);
        win.store.writeText(qvx::SettingsKeys::kCatalogueFile, database);
        win.w.show();
        win.scan(root);
        auto* note = win.w.findChild<QMessageBox*>(QStringLiteral("catalogueNote"));
        QVERIFY(note);
        QVERIFY2(note->text().contains(QStringLiteral("in use by another scan")), qPrintable(note->text()));
        QVERIFY2(note->text().endsWith(QStringLiteral("This scan does not use the catalogue.")),
                 qPrintable(note->text()));
        note->close();
        QCOMPARE(win.text("lFilesProcessed"), QStringLiteral("1 / 1"));
        QVERIFY(win.log().isEmpty());
        QVERIFY(!win.get<QLabel>("lFailures")->toolTip().contains(QStringLiteral("Catalogue")));
        win.verifyIdle();
    }

#endif

    // The message names the folder and what is wrong with it.
    void invalidFolderIsRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        const QString missing = m_dir.filePath("no-such-folder");
        const QString file = m_dir.filePath("plain-file");
        QTest::newRow("empty")
            << QString()
            << "No folder is chosen: type one in the folder field or choose one with its button.";
        QTest::newRow("blanks")
            << "   "
            << "No folder is chosen: type one in the folder field or choose one with its button.";
        QTest::newRow("missing") << missing << "The folder \"" + missing + "\" does not exist.";
        QTest::newRow("a file") << file << "\"" + file + "\" is not a folder.";
    }
    void invalidFolderIsRefused()
    {
        QFETCH(QString, folder);
        writeFile(m_dir.filePath("plain-file"), 3);
        Window win;
        win.w.show();
        QString message;
        answerPopup(&message);
        win.scan(folder);
        QTEST(message, "message");
        QCOMPARE(win.w.focusWidget(), win.get("edDir"));
        QCOMPARE(win.text("lScanning"), QStringLiteral("N/A")); // nothing started
        win.verifyIdle();
    }

    // A folder that exists but cannot be listed (its file system refuses) is named with the reason.
    void unreadableFolderIsRefusedWithItsReason()
    {
        if (const std::string reason = qvx::test::TestFileSystem::unavailableReason(); !reason.empty())
            QSKIP(reason.c_str());
        qvx::test::TestFileSystem tree(fuseMountPoint("unlistable"), {"a.bin:10", "locked/:eacces"});
        QVERIFY(tree.mounted());
        const QString locked = QString::fromStdString((tree.root() / "locked").string());
        Window win;
        win.w.show();
        QString message;
        answerPopup(&message);
        win.scan(locked);
        QCOMPARE(message, "The folder \"" + locked +
                              "\" cannot be read: " + QString::fromLocal8Bit(std::strerror(EACCES)) + ".");
        win.verifyIdle();
    }

    // The counting pass is held in a folder whose listing never ends.
    void stopDuringEnumerationReadsNothing()
    {
        if (const std::string reason = qvx::test::TestFileSystem::unavailableReason(); !reason.empty())
            QSKIP(reason.c_str());
        qvx::test::TestFileSystem tree(fuseMountPoint("stop-enumerating"), {"a.bin:10", "slow/:stall"});
        QVERIFY(tree.mounted());
        const QString root = QString::fromStdString(tree.root().string());
        Window win;
        // An earlier scan's report, which a scan that read nothing and found nothing leaves alone.
        const QByteArray earlier = "path,kind,reason_code,reason,offset,unreadable_bytes,unreadable_ranges,"
                                   "system_text,path_bytes\r\n/srv/x,failure,missing,gone,,,,,\r\n";
        QVERIFY(QDir().mkpath(QFileInfo(win.w.lastReportFile()).absolutePath()));
        writeText(win.w.lastReportFile(), earlier);
        win.w.show();
        win.start(root);
        QTRY_COMPARE(win.text("lScanning"), root + QStringLiteral("/slow"));
        win.get<QPushButton>("btnScan")->click();
        QTRY_VERIFY(!win.w.scanRunning());
        QVERIFY(tree.mounted()); // the listing is still held

        win.verifyIdle();
        QCOMPARE(win.text("lFilesProcessed"), QStringLiteral("0 / 0"));
        QCOMPARE(win.text("lCurrentFile"), QStringLiteral("N/A"));
        QCOMPARE(win.text("lKBProcessed"), QStringLiteral("0 KB / 0 KB"));
        QCOMPARE(win.text("lScanning"), root + QStringLiteral("/slow")); // the last folder found
        QCOMPARE(win.text("lOutcome"), QStringLiteral("Stopped while the files were being counted"));
        QCOMPARE(win.w.scanState().BytesProcessed, 0);
        QFile report(win.w.lastReportFile());
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(report.readAll(), earlier);
    }

    // A reader held by a stalled file system keeps neither the window busy nor anything running
    // once the system lets it go; the failure after the held file is still shown, once.
    void stopWithAStalledReadGoesIdle_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Stop") << "Stop";
        QTest::newRow("close box") << "close";
        QTest::newRow("Escape") << "Escape";
    }
    void stopWithAStalledReadGoesIdle()
    {
        QFETCH(QString, how);
        if (const std::string reason = qvx::test::TestFileSystem::unavailableReason(); !reason.empty())
            QSKIP(reason.c_str());
        qvx::test::TestFileSystem tree(
            fuseMountPoint("stalled-" + how),
            {"a.bin:1000", "stalled.bin:100000:stall:0", "noopen.bin:10:noopen", "c.bin:2000"});
        QVERIFY(tree.mounted());
        const QString root = QString::fromStdString(tree.root().string());
        Window win;
        win.readWith(true, 3);
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        const std::size_t threadsBefore = threadCount();
        win.start(root);
        // Everything but the stalled file is read; the failure after it waits for it. The stalled
        // file is open but not processed until its reading ends, or the scan does.
        QTRY_VERIFY(win.w.scanState().FilesProcessed == 2 && win.w.scanState().BytesProcessed == 3000 &&
                    qvx::test::openFilesUnder(tree.root() / "stalled.bin") == 1);
        QCOMPARE(win.text("lFailures"), QStringLiteral("0"));
        if (how == "Stop")
            win.get<QPushButton>("btnScan")->click();
        else if (how == "close")
            win.w.close();
        else
            QTest::keyClick(win.get("edDir"), Qt::Key_Escape);
        QTRY_VERIFY(!win.w.scanRunning());
        QVERIFY(tree.mounted()); // the read is still held

        QVERIFY(win.w.isVisible());
        win.verifyIdle();
        QCOMPARE(win.log(), QStringList{root + QStringLiteral("/noopen.bin")});
        QCOMPARE(win.text("lFailures"), QStringLiteral("1"));
        QCOMPARE(win.text("lFilesProcessed"), QStringLiteral("3 / 4"));
        QCOMPARE(win.text("lOutcome"), QStringLiteral("Stopped after 3 of 4 files, 1 failure"));
        tree.takeAway();
        QTRY_VERIFY(threadCount() <= threadsBefore);
        QCOMPARE(win.log().size(), 1);
    }

    // One reader and many: the files being read when Stop comes are closed after their block and
    // counted, no further file is started, and the figures stay as they were.
    void stopDuringReadingEndsAfterTheCurrentBlock_data()
    {
        QTest::addColumn<int>("readers");
        QTest::newRow("one reader") << 1;
        QTest::newRow("three readers") << 3;
    }
    void stopDuringReadingEndsAfterTheCurrentBlock()
    {
        QFETCH(int, readers);
        const QString root = makeReadingTree(QStringLiteral("stop-reading-%1").arg(readers));
        Window win;
        win.readWith(false, readers);
        win.w.show();
        QSignalSpy ended(&win.w, &qvx::TfrmMain::scanEnded);
        win.start(root);
        // Every reader is in a file far too large to end: none of them is processed yet, so the
        // files figure stays with the gauge.
        QTRY_VERIFY(win.text("lCurrentFile").endsWith(QStringLiteral(".bin")) &&
                    qvx::test::openFilesUnder(root.toStdString()) == static_cast<std::size_t>(readers) &&
                    win.w.scanState().BytesProcessed > 0);
        QCOMPARE(win.w.scanState().FilesProcessed, 0);
        QCOMPARE(win.text("lFilesProcessed"), QStringLiteral("0 / 13"));
        win.get<QPushButton>("btnScan")->click();
        QTRY_VERIFY(!win.w.scanRunning());

        win.verifyIdle();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toBool(), false);
        const qvx::ScanState& state = win.w.scanState();
        QCOMPARE(state.FilesProcessed, readers);
        QCOMPARE(win.text("lFilesProcessed"), QStringLiteral("%1 / 13").arg(readers));
        QCOMPARE(win.text("lFailures"), QStringLiteral("1")); // the dangling link, listed first
        // No figure of the scan in flight is left standing as if it went on.
        QCOMPARE(win.text("lCurrentFile"), QStringLiteral("None: the scan was stopped"));
        QCOMPARE(win.text("lTimeRemaining"), QStringLiteral("Stopped"));
        QCOMPARE(win.text("lOutcome"),
                 QStringLiteral("Stopped after %1 of 13 files, 1 failure").arg(readers));
        QVERIFY(win.get<QGroupBox>("gbLog")->isHidden()); // never opened by a Stop
        // A stopped scan's report is kept as a completed one's.
        QFile report(win.w.lastReportFile());
        QVERIFY(report.open(QIODevice::ReadOnly));
        QVERIFY(report.readAll().contains("\r\n" + root.toUtf8() + "/dangling,failure,link_target_missing,"));
    }

    // ramfs refuses reads past the cache: its files are read through it, are no failures, and the
    // files figure tells how many there were; with the cache allowed it tells nothing.
    void filesReadThroughTheCacheAreShown()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const qvx::test::ScopedMount mounted("ramfs", QFile::encodeName(dir.path()).toStdString(), "ramfs");
        if (!mounted.mounted())
            QSKIP("cannot mount a ramfs here (needs root)");
        writeFile(dir.filePath(QStringLiteral("one.bin")), 5000);
        writeFile(dir.filePath(QStringLiteral("two.bin")), 0);

        Window win;
        win.scan(dir.path());
        QCOMPARE(win.text("lFilesProcessed"), QStringLiteral("2 / 2"));
        QCOMPARE(win.text("lFailures"), QStringLiteral("0"));
        QCOMPARE(win.get("lFilesProcessed")->toolTip(),
                 QStringLiteral(
                     "2 files could not be read past the system's cache: their file system refuses it."));
        win.readWith(false, 0);
        win.scan(dir.path());
        QCOMPARE(win.get("lFilesProcessed")->toolTip(), QString());
    }

    void closeDuringAScanStopsItAndKeepsTheWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close box") << "close";
        QTest::newRow("Exit menu item") << "Exit1";
        QTest::newRow("Escape in the log list") << "Escape";
    }
    void closeDuringAScanStopsItAndKeepsTheWindow()
    {
        QFETCH(QString, how);
        const QString root = makeReadingTree("close-" + how);
        Window win;
        win.readWith(false, 2);
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        win.start(root);
        QTRY_VERIFY(qvx::test::openFilesUnder(root.toStdString()) == 2 &&
                    win.w.scanState().BytesProcessed > 0);
        if (how == "close")
            win.w.close();
        else if (how == "Exit1")
            win.action("Exit1")->trigger();
        else
            QTest::keyClick(win.get("lbLog"), Qt::Key_Escape);
        QTRY_VERIFY(!win.w.scanRunning());

        QVERIFY(win.w.isVisible());
        win.verifyIdle();
        QCOMPARE(win.w.scanState().FilesProcessed, 2);
        // Idle now: the same request closes the window.
        if (how == "Escape")
            QTest::keyClick(win.get("edDir"), Qt::Key_Escape);
        else
            win.w.close();
        QVERIFY(!win.w.isVisible());
    }

    void compactViewGeometryAndLimits()
    {
        Window win;
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        auto* options = win.get("gbOptions");
        auto* progress = win.get("gbProgress");
        auto* scan = win.get("btnScan");
        auto* exit = win.get("btnExit");
        auto* details = win.get("btnDetails");
        auto* edit = win.get("edDir");
        auto* browse = win.get("btnBrowseFolder");
        const auto verifyCompact = [&] {
            const int width = win.w.width();
            QCOMPARE(win.w.minimumWidth(), 450);
            QCOMPARE(win.w.maximumWidth(), QWIDGETSIZE_MAX);
            QCOMPARE(win.w.minimumHeight(), win.w.height());
            QCOMPARE(win.w.maximumHeight(), win.w.height());
            QCOMPARE(options->geometry(), QRect(8, 8, width - 16, options->height()));
            QCOMPARE(progress->y(), bottomOf(options) + 8);
            QCOMPARE(progress->width(), options->width());
            QCOMPARE(scan->y(), bottomOf(progress) + 8);
            QCOMPARE(win.w.centralWidget()->height(), bottomOf(scan) + 8);
            QCOMPARE(scan->x(), (width - (3 * scan->width() + 16)) / 2);
            QCOMPARE(exit->x(), scan->x() + scan->width() + 8);
            QCOMPARE(details->x(), exit->x() + exit->width() + 8);
            QCOMPARE(exit->y(), scan->y());
            QCOMPARE(details->y(), scan->y());
            QCOMPARE(browse->y(), 36);
            QCOMPARE(browse->x(), options->width() - browse->width() - 11);
            QCOMPARE(edit->x() + edit->width(), browse->x());
        };
        verifyCompact();
        const int compactHeight = win.w.height();

        win.w.resize(801, compactHeight + 100); // the height cannot change
        QCOMPARE(win.w.size(), QSize(801, compactHeight));
        verifyCompact();
        win.w.resize(300, compactHeight);
        QCOMPARE(win.w.width(), 450);
        verifyCompact();

        // Detailed view.
        auto* log = win.get("gbLog");
        auto* list = win.get("lbLog");
        const int clientBefore = win.w.centralWidget()->height();
        win.action("actMore")->trigger();
        QCOMPARE(win.get<QPushButton>("btnDetails")->text(), win.action("actLess")->text());
        QVERIFY(log->isVisible());
        QCOMPARE(win.w.minimumSize(), QSize(450, 550));
        QCOMPARE(win.w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(win.w.height() >= 550);
        const auto verifyDetailed = [&] {
            const int client = win.w.centralWidget()->height();
            QCOMPARE(scan->y(), client - scan->height() - 8);
            QCOMPARE(log->geometry(), QRect(8, bottomOf(progress) + 8, progress->width(), log->height()));
            QCOMPARE(bottomOf(log) + 8, scan->y());
            QCOMPARE(bottomOf(list), log->height() - 8);
            QCOMPARE(list->x() + list->width(), log->width() - 8);
        };
        verifyDetailed();
        QVERIFY(win.w.centralWidget()->height() >= clientBefore + 128);

        win.w.resize(700, 800);
        QCOMPARE(win.w.size(), QSize(700, 800));
        verifyDetailed();
        win.w.resize(300, 300); // at least 450 by 550
        QCOMPARE(win.w.size(), QSize(450, 550));
        verifyDetailed();

        // Detailed again (as when a scan with failures ends there): 128 more pixels.
        const int client = win.w.centralWidget()->height();
        win.action("actMore")->trigger();
        QCOMPARE(win.w.centralWidget()->height(), client + 128);
        verifyDetailed();

        // Back to compact.
        win.get<QPushButton>("btnDetails")->click();
        QVERIFY(log->isHidden());
        QCOMPARE(win.get<QPushButton>("btnDetails")->text(), win.action("actMore")->text());
        QCOMPARE(win.w.height(), compactHeight);
        verifyCompact();
    }

    void textsBesideTheProgram()
    {
        const QString folder = makeFolder("program");
        writeFile(folder + "/readme.txt", 10);
        Window win;
        win.w.setProgramFolder(folder);
        win.get<QAction>("Viewreadmetxt1")->trigger();
        QCOMPARE(win.desktop->opened, QStringList{folder + "/readme.txt"});

        QString message;
        answerPopup(&message);
        win.get<QAction>("Versionhistory1")->trigger();
        QCOMPARE(message, QStringLiteral("File \"changelog.txt\" not found."));

        fs::remove((folder + "/readme.txt").toStdString());
        answerPopup(&message);
        win.action("actViewReadme")->trigger();
        QCOMPARE(message, QStringLiteral("File \"readme.txt\" not found."));
        QCOMPARE(win.desktop->opened.size(), 1); // nothing more started
    }

    // On a desktop with no text viewer and no file manager (no launcher on the PATH, no session
    // bus), the real platform's failure reaches the user in the message dialog, with the file named.
    void actionsWithoutADesktopHandlerSaySo()
    {
        const QString folder = makeFolder("program-no-handler");
        writeFile(folder + "/readme.txt", 10);
        writeFile(folder + "/changelog.txt", 10);
        const QString root = makeFailingTree("no-handler-scan");
        const QByteArray path = qgetenv("PATH");
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            if (!bus.isEmpty())
                qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        });
        qputenv("PATH", makeFolder("empty-path").toLocal8Bit());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        Window win;
        win.w.setDesktopPlatform(qvx::DesktopPlatform::create());
        win.w.setProgramFolder(folder);
        win.w.show();

        for (const char* item : {"Viewreadmetxt1", "Versionhistory1"}) {
            const QString file =
                folder + (item == QByteArray("Viewreadmetxt1") ? "/readme.txt" : "/changelog.txt");
            QString message;
            answerPopup(&message);
            win.get<QAction>(item)->trigger();
            QTRY_COMPARE(message, "\"" + file +
                                      "\" cannot be opened: no program to show text files is set up on "
                                      "this desktop.");
        }

        win.scan(root);
        auto* list = win.get<QListWidget>("lbLog");
        list->setCurrentRow(win.log().indexOf(root + "/mem"));
        QString message;
        answerPopup(&message);
        win.get<QAction>("Findtarget1")->trigger();
        QTRY_COMPARE(message,
                     "\"" + root + "/mem\" cannot be shown: no file manager answers on this desktop.");
    }

    // A keyboard user meets the controls in the order they are read, in both views.
    void tabFollowsTheReadingOrder_data()
    {
        QTest::addColumn<bool>("detailed");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("compact") << false << QStringList{"edDir",   "btnBrowseFolder", "btnScan",
                                                         "btnExit", "btnDetails",      "edDir"};
        QTest::newRow("detailed") << true << QStringList{"edDir",   "btnBrowseFolder", "lbLog", "btnScan",
                                                         "btnExit", "btnDetails",      "edDir"};
    }
    void tabFollowsTheReadingOrder()
    {
        QFETCH(bool, detailed);
        QFETCH(QStringList, order);
        Window win;
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        QApplication::setActiveWindow(&win.w);
        if (detailed)
            win.action("actMore")->trigger();
        win.get("edDir")->setFocus();
        QTRY_VERIFY(win.get("edDir")->hasFocus());
        QStringList visited{QApplication::focusWidget()->objectName()};
        while (visited.size() < order.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, order);
    }

    // A path of 440 characters in 12 nested folders: at the window's default width and at its
    // least, the row is no wider than the list shows, so the reason stays in sight beside the path
    // (which gives way in its middle); the tooltip holds both whole.
    void longPathKeepsItsReasonInSight()
    {
        QString relative;
        for (int level = 0; level < 12; ++level)
            relative +=
                QStringLiteral("/folder %1 of twelve, nested deeply").arg(level + 1, 2, 10, QLatin1Char('0'));
        const QString root = makeFolder("long-path");
        const QString deepest = makeFolder("long-path" + relative);
        const QString link = deepest + "/a dangling link whose target has gone";
        symlinkTo("missing", link);
        QVERIFY2(link.size() - m_dir.path().size() >= 440, qPrintable(QString::number(link.size())));
        Window win;
        win.w.show();
        win.scan(root);
        auto* list = win.get<QListWidget>("lbLog");
        QCOMPARE(win.log(), QStringList{link});
        QVERIFY(list->isVisible());
        QVERIFY2(list->item(0)->toolTip().startsWith(link + "\n"), qPrintable(list->item(0)->toolTip()));
        QVERIFY(list->item(0)->toolTip().contains(win.reasons().first()));
        for (const bool least : {false, true}) {
            if (least)
                win.w.resize(win.w.minimumWidth(), win.w.height());
            QTRY_COMPARE(list->visualItemRect(list->item(0)).width(), list->viewport()->width());
            QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        }
    }

    void popupIsFixedInSize()
    {
        qvx::TfrmInformation popup;
        const QSize size = popup.size();
        QCOMPARE(popup.minimumSize(), size);
        QCOMPARE(popup.maximumSize(), size);
        const auto* close = popup.findChild<QPushButton*>(QStringLiteral("btnClose"));
        QCOMPARE(size.width(), close->x() + close->width() + 8);
        QCOMPARE(size.height(), close->y() + close->height() + 8);
        popup.setMessage(QString(500, QLatin1Char('w')));
        QCOMPARE(popup.size(), size);
    }

    void browseButtonPicksAFolder()
    {
        const QString chosen = makeFolder("chosen");
        Window win;
        win.w.show();
        auto* edit = win.get<QLineEdit>("edDir");
        edit->setText(QStringLiteral("typed"));

        whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        win.get<QToolButton>("btnBrowseFolder")->click();
        QCOMPARE(edit->text(), QStringLiteral("typed"));

        whenModal([chosen](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            dialog->selectFile(chosen);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        win.get<QToolButton>("btnBrowseFolder")->click();
        QCOMPARE(edit->text(), chosen);
    }

    void preferencesConfirmedDressesEveryWindowAtOnce()
    {
        const QString skins = makeRedSkinFolder("skins-confirmed");
        Window win;
        win.w.show();
        QWidget other; // another window of the program
        auto* otherButton = new QPushButton(QStringLiteral("Other"), &other);
        otherButton->resize(80, 30);
        other.show();
        const QColor red(200, 0, 0);
        QVERIFY(backgroundColour(win.get("btnScan")) != red);

        answerOptions(skins, QStringLiteral("Red"), "btnOK");
        win.get<QAction>("Preferences1")->trigger();
        QCOMPARE(backgroundColour(win.get("btnScan")), red);
        QCOMPARE(backgroundColour(otherButton), red);
        QCOMPARE(win.get<qvx::SkinManager>("smApplication")->skinName(), QStringLiteral("Red"));
        QCOMPARE(win.store.readText(qvx::SettingsKeys::kSelectedSkin), QStringLiteral("Red"));
        QCOMPARE(win.store.readText(qvx::SettingsKeys::kSkinFolder), skins);
        // On the disk at once, not only when the program ends: a kill loses nothing.
        qvx::SettingsStore onDisk(win.store.filePath());
        QCOMPARE(onDisk.load(), qvx::SettingsStore::LoadResult::Loaded);
        QCOMPARE(onDisk.readText(qvx::SettingsKeys::kSelectedSkin), QStringLiteral("Red"));
        QCOMPARE(onDisk.readText(qvx::SettingsKeys::kSkinFolder), skins);

        // The dialog opens again on the folder and the skin now in use.
        QString folderShown;
        QString skinShown;
        whenShown<qvx::TfrmOptions>([&](qvx::TfrmOptions* dialog) {
            folderShown = dialog->findChild<qvx::FolderEdit*>(QStringLiteral("edSkinFolder"))->text();
            skinShown = dialog->findChild<QComboBox*>(QStringLiteral("cbSkins"))->currentText();
            dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        win.action("actPreferences")->trigger();
        QCOMPARE(folderShown, skins);
        QCOMPARE(skinShown, QStringLiteral("Red"));
    }

    void preferencesCancelledChangesNothing()
    {
        const QString skins = makeRedSkinFolder("skins-cancelled");
        Window win;
        win.w.show();
        auto* manager = win.get<qvx::SkinManager>("smApplication");
        const QString sheet = qApp->styleSheet();
        const QString skin = manager->skinName();
        const QString folder = manager->skinFolder();
        const QColor before = backgroundColour(win.get("btnScan"));

        answerOptions(skins, QStringLiteral("Red"), "btnCancel");
        win.get<QAction>("Preferences1")->trigger();
        QCOMPARE(qApp->styleSheet(), sheet);
        QCOMPARE(manager->skinName(), skin);
        QCOMPARE(manager->skinFolder(), folder);
        QCOMPARE(backgroundColour(win.get("btnScan")), before);
        QVERIFY(!win.store.contains(qvx::SettingsKeys::kSelectedSkin));
        QVERIFY(!win.store.contains(qvx::SettingsKeys::kSkinFolder));
        QVERIFY(!QFileInfo::exists(win.store.filePath())); // nothing to keep
    }

    void aboutShowsTheVersion()
    {
        Window win;
        QString version;
        whenShown<qvx::TfrmAbout>([&version](qvx::TfrmAbout* dialog) {
            version = dialog->findChild<QLabel*>(QStringLiteral("lVersion"))->text();
            dialog->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
        });
        win.get<QAction>("About1")->trigger();
        QCOMPARE(version, QStringLiteral("1.5.0.25"));
    }

    void exportWritesTheLogIntoTheChosenFolder()
    {
        const QString root = makeFailingTree("export-scan");
        const QString target = makeFolder(QStringLiteral("Exporte \u00e4\u00f6 \u65e5"));
        Window win;
        win.w.show();
        win.scan(root);
        const QStringList log = win.log();
        QCOMPARE(log.size(), 2);

        auto scope = std::make_unique<QObject>(); // ends the wait for a message that should not come
        QString message;
        whenModal([&](QWidget* modal) {
            pickFolder(modal, target);
            answerPopup(&message, scope.get());
        });
        const auto name = [](const QDateTime& at) {
            return QStringLiteral("Quorvex Log %1.txt").arg(at.toString(QStringLiteral("yyyyMMddHHmm")));
        };
        const QString earliest = name(QDateTime::currentDateTime());
        win.get<QAction>("Exportlogtotextfile1")->trigger();
        const QString latest = name(QDateTime::currentDateTime());
        scope.reset();
        QVERIFY2(message.isEmpty(), qPrintable(message));

        const QStringList files = QDir(target).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first() == earliest || files.first() == latest, qPrintable(files.first()));
        QFile file(QDir(target).filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.endsWith("\r\n"));
        QStringList lines = QString::fromUtf8(content).split(QStringLiteral("\r\n"));
        lines.removeLast();
        QCOMPARE(lines.size(), 7);
        QVERIFY(lines[0].startsWith(QStringLiteral("Quorvex log as at ")));
        QCOMPARE(lines.mid(1, 4), (QStringList{QString(), QStringLiteral("Folder scanned : ") + root,
                                               QStringLiteral("Failures       : 2"), QString()}));
        QCOMPARE(lines.mid(5), log);
        QCOMPARE(win.text("lOutcome"), QStringLiteral("Saved to ") + QDir(target).filePath(files.first()));

        // The picker opens where it was left; cancelling writes and shows nothing.
        QString openedAt;
        scope = std::make_unique<QObject>();
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            openedAt = dialog ? dialog->directory().absolutePath() : QString();
            modal->close();
            answerPopup(&message, scope.get());
        });
        win.get<QAction>("Exportlogtotextfile1")->trigger();
        scope.reset();
        QCOMPARE(openedAt, target);
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(QDir(target).entryList(QDir::Files).size(), 1);
    }

    // Linux names are bytes: a name that is not valid UTF-8 is shown with a replacement character,
    // yet located and exported as the very bytes of its name.
    void nameThatIsNotUtf8IsLocatedAndExportedExactly()
    {
        const QString root = makeFolder("bytes");
        const QString target = makeFolder("bytes-log");
        const std::string name = "caf\xe9 \xff, 1"; // Latin-1 bytes, a blank and a comma
        const fs::path failing = fs::path(root.toStdString()) / name;
        fs::create_symlink("missing", failing);
        // QTemporaryDir cannot remove a name that is not valid UTF-8.
        const auto removeLink = qScopeGuard([&failing] { fs::remove(failing); });
        Window win;
        win.w.show();
        win.scan(root);
        QCOMPARE(win.log().size(), 1);

        win.get<QListWidget>("lbLog")->setCurrentRow(0);
        win.action("actLocateExplorer")->trigger();
        QCOMPARE(win.desktop->shownPaths, std::vector<fs::path>{failing});

        QString message;
        auto scope = std::make_unique<QObject>();
        whenModal([&](QWidget* modal) {
            pickFolder(modal, target);
            answerPopup(&message, scope.get());
        });
        win.action("actExportLog")->trigger();
        scope.reset();
        QVERIFY2(message.isEmpty(), qPrintable(message));
        const QStringList files = QDir(target).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(QDir(target).filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith("\r\n\r\n" + QByteArray::fromStdString(failing.native()) + "\r\n"));
    }

    void exportOfAnEmptyLog()
    {
        Window win;
        QString message;
        answerPopup(&message);
        win.get<QAction>("Exportlogtotextfile1")->trigger();
        QCOMPARE(message, QStringLiteral("Nothing to export."));
    }

    void exportThatCannotBeWritten()
    {
        const QString root = makeFailingTree("export-blocked-scan");
        const QString blocked = makeFolder("export-blocked");
        Window win;
        win.w.show();
        win.scan(root);
        QString message;
        // The folder is chosen, then turns into a file before the export writes into it.
        whenModal([&](QWidget* modal) {
            pickFolder(modal, blocked);
            fs::remove(blocked.toStdString());
            writeFile(blocked, 1);
            answerPopup(&message);
        });
        win.action("actExportLog")->trigger();
        // The fixed first line, then where and why.
        QCOMPARE(message.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Unable to save log file."));
        QVERIFY2(message.section(QLatin1Char('\n'), 1).startsWith(QDir::toNativeSeparators(blocked) + ": "),
                 qPrintable(message));
        QVERIFY(QFileInfo(blocked).isFile());
        // The report says where and why.
        const QString reportFolder = makeFolder("export-blocked-report");
        whenModal([&](QWidget* modal) {
            pickFolder(modal, reportFolder);
            fs::remove(reportFolder.toStdString());
            writeFile(reportFolder, 1);
            answerPopup(&message);
        });
        win.get<QAction>("Exportreport1")->trigger();
        QVERIFY2(message.startsWith("Unable to save the report.\n" + reportFolder + "/Quorvex Report ") &&
                     message.contains(".csv: "),
                 qPrintable(message));
    }

    // Each failure keeps its path as the line's text and shows why beside it; the details are the
    // tooltip; Ctrl+C and "Copy path" copy the path; the list sorts by path, by reason and back.
    void failureListShowsReasonsCopiesAndSorts()
    {
        const QString root = makeFailingTree("reasons");
        Window win;
        win.w.show();
        win.scan(root);
        auto* list = win.get<QListWidget>("lbLog");
        QCOMPARE(win.log(), (QStringList{root + "/bad name, 1", root + "/mem"})); // the listing's order
        const QStringList reasons = win.reasons();
        QCOMPARE(reasons.size(), 2);
        QCOMPARE(reasons[0], QStringLiteral("link target missing"));
        QVERIFY2(reasons[1].contains("I/O error"), qPrintable(reasons[1]));
        const QString details = list->item(1)->toolTip();
        QVERIFY2(details.startsWith(root + "/mem\nFailure: " + reasons[1] + "\nReason code: io_error\n"),
                 qPrintable(details));

        QGuiApplication::clipboard()->clear();
        win.action("actCopyPath")->trigger(); // nothing selected: nothing copied
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        list->setFocus();
        list->setCurrentRow(1);
        QTest::keySequence(list, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), root + "/mem");
        list->setCurrentRow(0);
        win.get<QAction>("Copypath1")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), root + "/bad name, 1");

        win.action("actSortByReason")->trigger();
        QCOMPARE(win.log(), (QStringList{root + "/mem", root + "/bad name, 1"}));
        win.action("actSortByPath")->trigger();
        QCOMPARE(win.log(), (QStringList{root + "/bad name, 1", root + "/mem"}));
        // A later scan keeps the chosen order as its lines arrive.
        win.action("actSortByReason")->trigger();
        win.scan(root);
        QCOMPARE(win.log(), (QStringList{root + "/mem", root + "/bad name, 1"}));
        win.action("actSortByListing")->trigger();
        QCOMPARE(win.log(), (QStringList{root + "/bad name, 1", root + "/mem"}));
    }

    // Closing the window after a scan loses nothing: the report is kept, and a new window opens it.
    void lastReportOutlivesTheWindow()
    {
        const QString root = makeFailingTree("last-report");
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QStringList log;
        QStringList reasons;
        {
            Window win;
            win.w.setReportFolder(data.path());
            win.w.show();
            win.scan(root);
            log = win.log();
            reasons = win.reasons();
            QCOMPARE(log.size(), 2);
            win.action("actClose")->trigger();
        }
        QVERIFY(QFileInfo(QDir(data.path()).filePath("last-scan.csv")).isFile());
        Window win;
        win.w.setReportFolder(data.path());
        win.w.show();
        QVERIFY(win.log().isEmpty());
        win.get<QAction>("Openlastreport1")->trigger();
        QCOMPARE(win.log(), log);
        QCOMPARE(win.reasons(), reasons);
        QCOMPARE(win.text("lFailures"), QStringLiteral("2"));
        QVERIFY(win.get<QGroupBox>("gbLog")->isVisible());
        // The lines locate their files as after the scan itself.
        win.get<QListWidget>("lbLog")->setCurrentRow(1);
        win.action("actLocateExplorer")->trigger();
        QCOMPARE(win.desktop->shown, QStringList{root + "/mem"});
    }

    // Warnings share the list, marked as such; they are not failures: not counted, not in the text log,
    // but in the CSV report beside the failures.
    void warningsAreMarkedAndKeptApart()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString target = makeFolder("warnings-export");
        writeText(
            QDir(data.path()).filePath("last-scan.csv"),
            "path,kind,reason_code,reason,offset,unreadable_bytes,unreadable_ranges,system_text,path_"
            "bytes\r\n"
            "/srv/slow.bin,warning,slow_read,slow to read (2.4 s for one block at byte 0),0,,,,\r\n"
            "\"/srv/a, \"\"b\"\".bin\",failure,io_error,I/O error: 4 KiB unreadable at byte 8 192,8192,4096,"
            "8192+4096,Input/output error,\r\n");
        Window win;
        win.w.setReportFolder(data.path());
        win.w.show();
        win.action("actOpenLastReport")->trigger();
        QCOMPARE(win.log(), (QStringList{"/srv/slow.bin", "/srv/a, \"b\".bin"}));
        QCOMPARE(win.reasons(), (QStringList{"Warning: slow to read (2.4 s for one block at byte 0)",
                                             "I/O error: 4 KiB unreadable at byte 8 192"}));
        QCOMPARE(win.text("lFailures"), QStringLiteral("1"));
        QCOMPARE(win.get<QLabel>("lFailures")->toolTip(),
                 QStringLiteral("Besides, 1 warning: listed in the log, not counted here."));
        QVERIFY(win.get<QListWidget>("lbLog")->item(1)->toolTip().contains("  bytes 8 192 to 12 287"));

        for (const char* command : {"actExportLog", "Exportreport1"}) {
            QString message;
            auto scope = std::make_unique<QObject>();
            whenModal([&](QWidget* modal) {
                pickFolder(modal, target);
                answerPopup(&message, scope.get());
            });
            win.get<QAction>(command)->trigger();
            scope.reset();
            QVERIFY2(message.isEmpty(), qPrintable(message));
        }
        const QStringList logs = QDir(target).entryList({"Quorvex Log *.txt"}, QDir::Files);
        const QStringList reports = QDir(target).entryList({"Quorvex Report *.csv"}, QDir::Files);
        QCOMPARE(logs.size(), 1);
        QCOMPARE(reports.size(), 1);
        QFile text(QDir(target).filePath(logs.first()));
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QByteArray textLog = text.readAll();
        QVERIFY2(textLog.contains("Failures       : 1\r\n\r\n/srv/a, \"b\".bin\r\n") &&
                     !textLog.contains("slow"),
                 textLog.constData());
        QFile csv(QDir(target).filePath(reports.first()));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QFile kept(QDir(data.path()).filePath("last-scan.csv"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll(), kept.readAll()); // the same report, read back and written again
    }

    void lastReportMissingOrDamaged()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        Window win;
        // By default beside the crash reports, in the per-user data folder.
        win.w.setReportFolder({});
        QCOMPARE(win.w.lastReportFile(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                     "/quorvex/last-scan.csv");
        win.w.setReportFolder(data.path());
        QString message;
        answerPopup(&message);
        win.action("actOpenLastReport")->trigger();
        QCOMPARE(message, QStringLiteral("There is no report of an earlier scan."));

        // Warnings alone: no failed path for the text log.
        writeText(QDir(data.path()).filePath("last-scan.csv"),
                  "path,kind,reason_code,reason,offset,unreadable_bytes,unreadable_ranges,system_text,path_"
                  "bytes\r\n"
                  "/srv/slow.bin,warning,slow_read,slow to read (2.4 s for one block at byte 0),0,,,,\r\n");
        win.action("actOpenLastReport")->trigger();
        QCOMPARE(win.log(), QStringList{"/srv/slow.bin"});
        answerPopup(&message);
        win.action("actExportLog")->trigger();
        QCOMPARE(message, QStringLiteral("Nothing to export."));

        writeText(QDir(data.path()).filePath("last-scan.csv"), "path,kind\r\n\"open");
        answerPopup(&message);
        win.action("actOpenLastReport")->trigger();
        QCOMPARE(message, QStringLiteral("The report of the last scan cannot be read."));
        QCOMPARE(win.log(), QStringList{"/srv/slow.bin"}); // what was shown stays
    }
};

QTEST_MAIN(tst_MainForm)
#include "tst_MainForm.moc"
