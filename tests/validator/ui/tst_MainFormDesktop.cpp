// The validator's window as desktop software: an error escaping a handler is reported and the window
// keeps its state; progress and outcome in the title and a notification when nobody watches; a folder
// dropped on the window; Enter in the folder field; Ctrl+Q and F1; "Check for updates" starting the
// updater beside the program; and size limits that fit a small screen. Runs on an offscreen screen of
// 1280x800 at a scale of 1.5 (853x533 logical pixels), set up before the application starts.
// Covers validator/ui/MainForm.cpp as desktop software: ScanProgressPresenter.cpp, FolderDropTarget.cpp,
// UpdateCheck.cpp, DesktopPlatform_unix.cpp, DesktopNotifier_unix.cpp, and common/ErrorReporter.cpp and
// common/ScreenFit.cpp.
#include "common/ErrorReporter.h"
#include "common/base/PathText.h"
#include "tests/support/ModalAnswer.h"
#include "tests/validator/ui/WindowTestSupport.h"
#include "validator/dialogs/AboutForm.h"
#include "validator/ui/DesktopNotifier.h"
#include "validator/ui/MainForm.h"
#include "validator/ui/ScanProgressPresenter.h"
#ifdef Q_OS_WIN
#include "tests/support/FileHolder_win.h"
#endif

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <stdexcept>

// Registers ScanOutcome as a meta-type so outcomeLines_data can use it as a column type and
// outcomeLines can read it back with QFETCH.
Q_DECLARE_METATYPE(qvx::ScanOutcome)

namespace fs = std::filesystem;

namespace {

// Stands in for the desktop platform: openTextFile records each path instead of opening a viewer,
// so tests compare what would have been opened. With throwOnOpen set, it throws a
// std::runtime_error whose text the error-report test expects word for word.
class TestPlatform : public qvx::DesktopPlatform
{
public:
    void showInFileManager(const fs::path&) override {}
    void openTextFile(const fs::path& file) override
    {
        if (throwOnOpen)
            throw std::runtime_error("the viewer cannot be reached");
        // Paths are stored as plain strings so the F1 test can compare them with m_program +
        // "/readme.txt".
        opened << QString::fromStdString(file.string());
    }
    bool throwOnOpen = false;
    QStringList opened;
};

// Joins summary and body as "summary | body" into a list it does not own, so a test compares each
// announcement as one string.
class RecordingNotifier : public qvx::DesktopNotifier
{
public:
    explicit RecordingNotifier(QStringList* messages) : m_messages(messages) {}
    void notify(const QString& summary, const QString& body) override
    {
        *m_messages << summary + " | " + body;
    }

private:
    QStringList* m_messages;
};

// Builds one main window for a test, with its own settings file in a temporary folder, the
// recording platform and the recording notifier. Members are initialised in declaration order:
// settingsDir comes before store, which uses its path, and store comes before w, which is built
// from store.
struct Window
{
    explicit Window(const QString& programFolder) : w(store, programFolder)
    {
        auto platform = std::make_unique<TestPlatform>();
        // Keeps a raw pointer before ownership moves into the form; tests use it to set
        // throwOnOpen and to read opened.
        desktop = platform.get();
        w.setDesktopPlatform(std::move(platform));
        w.progressPresenter().setNotifier(std::make_unique<RecordingNotifier>(&notifications));
        // A delay of zero lets an unwatched window announce the end of even a short scan, such as
        // the four small files in titleShowsProgressThenOutcome.
        w.progressPresenter().setNotifyAfter(std::chrono::milliseconds(0));
        // Records every title in order so a test can check the first one, the progress steps and
        // the last one. With &w as the context, the connection ends with the window.
        QObject::connect(&w, &QWidget::windowTitleChanged, &w,
                         [this](const QString& title) { titles << title; });
    }
    // Finds a child by object name. A missing name aborts the whole run with qFatal rather than
    // letting a test use a null pointer.
    template <typename T = QWidget> T* get(const char* name)
    {
        T* child = w.findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    // Tests call this when the window must be watched and focused: keys reach it, and the end of a
    // scan is not announced. A failing QVERIFY here only returns from this helper.
    void showActive()
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    QTemporaryDir settingsDir;
    qvx::SettingsStore store = agreedStore(settingsDir.filePath(QStringLiteral("qvx.xml")));
    qvx::TfrmMain w;
    TestPlatform* desktop = nullptr;
    QStringList notifications;
    QStringList titles;
};

// The widget's bottom edge, in the coordinates of the window's client area.
int bottomInClient(const QWidget* widget)
{
    // Maps the widget's bottom-left corner into the window. For example, a button at y=400 in the
    // window that is 30 high gives 430.
    return widget->mapTo(widget->window(), QPoint(0, widget->height())).y();
}

// Imitates a drop by sending events directly. The drag-enter goes first, and the drop follows only
// if the enter was accepted. accepted reports the last event sent, so a refused enter reports
// false and nothing reaches the field.
void dropOn(QWidget* target, const QUrl& url, bool* accepted)
{
    QMimeData data;
    data.setUrls({url});
    // Uses the centre of the target. The drag-enter event takes a whole point, so the point is
    // rounded there, while the drop event takes it as given.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    *accepted = enter.isAccepted();
    if (!enter.isAccepted())
        return;
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    *accepted = drop.isAccepted();
}

} // namespace

class tst_MainFormDesktop : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests for the program folder and the scanned trees. Each test passes its own
    // tree name, so no two tests write into the same tree.
    QTemporaryDir m_dir;
    QString m_program;

    // Creates the folder, then fills it with files named file0 to file<n-1>, each 40000 bytes.
    // Returns the path with forward slashes, which tests convert with QDir::toNativeSeparators
    // where the field shows it.
    QString makeTree(const QString& name, int files)
    {
        const QString root = m_dir.filePath(name);
        QDir().mkpath(root);
        for (int i = 0; i < files; ++i)
            writeFile(root + QStringLiteral("/file%1").arg(i), 40000);
        return root;
    }

private slots:
    void initTestCase()
    {
        // The program folder holds readme.txt, which F1 must open, and no updater. The
        // check-for-updates test relies on that to reach the "not found" case.
        m_program = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(m_program));
        writeText(m_program + QStringLiteral("/readme.txt"), "readme");
    }

    void errorInAHandlerIsReportedAndTheWindowKeepsItsState()
    {
        Window win(m_program);
        // Opens the detailed view first, so the test can check that the view is still open after
        // the error.
        win.get<QAction>("actMore")->trigger();
        win.get<QLineEdit>("edDir")->setText(QStringLiteral("typed, not scanned"));
        win.desktop->throwOnOpen = true;
        QString report;
        // The answer is registered before the action runs, so it is in place when the report
        // dialog comes up modally.
        answerWhenShown<qvx::ErrorReportDialog>(
            QStringLiteral("ErrorReportDialog"), [&](qvx::ErrorReportDialog* dialog) {
                report = dialog->text();
                dialog->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
            });
        // From the event loop, as a menu choice runs it.
        QTimer::singleShot(0, win.get<QAction>("actViewReadme"), &QAction::trigger);
        // QTRY is needed because the trigger runs only once the event loop turns.
        QTRY_COMPARE(report, QStringLiteral("the viewer cannot be reached"));
        // The report dialog must be gone, so no modal window is left for later tests.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Details still open, typed text kept and the scan button still reading "Start": the
        // failing handler left the window's state as it was.
        QCOMPARE(win.get<QPushButton>("btnDetails")->text(), QStringLiteral("<< &Less"));
        QCOMPARE(win.get<QLineEdit>("edDir")->text(), QStringLiteral("typed, not scanned"));
        QCOMPARE(win.get<QPushButton>("btnScan")->text(), QStringLiteral("&Start"));
    }

    void titleShowsProgressThenOutcome()
    {
        // The window is never shown, so nobody counts as watching it. That is why the end of the
        // scan must be announced.
        const QString root = makeTree(QStringLiteral("four"), 4);
        Window win(m_program);
        win.get<QLineEdit>("edDir")->setText(root);
        win.get<QAction>("actScan")->trigger();
        QTRY_COMPARE(win.w.windowTitle(), QStringLiteral("Done, all read \u2013 Quorvex"));
        // There must be at least the 0% title and the final outcome title.
        QVERIFY(win.titles.size() >= 2);
        QCOMPARE(win.titles.first(), QStringLiteral("0% \u2013 Quorvex"));
        const QRegularExpression progress(QStringLiteral("^(100|[1-9]?[0-9])% \u2013 Quorvex$"));
        // Every title but the last must be a percentage from 0 to 100; the last is the outcome.
        for (const QString& title : win.titles.mid(0, win.titles.size() - 1))
            QVERIFY2(progress.match(title).hasMatch(), qPrintable(title));
        QCOMPARE(win.w.windowTitle(), QStringLiteral("Done, all read \u2013 Quorvex"));
        // Nobody was looking at the window: the end is announced.
        QCOMPARE(win.notifications,
                 QStringList{QStringLiteral(
                     "Quorvex: Done, all read | All 4 files were read from first to last byte.")});
    }

    void outcomeWithFailuresAndNoNotificationWhenWatched()
    {
        // One readable file plus one entry that cannot be read gives exactly one failure.
        const QString root = makeTree(QStringLiteral("failing"), 1);
#ifdef Q_OS_WIN
        // A file that another process holds without sharing cannot be opened (Wine has no file links).
        const qvx::test::FileHolder holder(qvx::pathFromText(root + QStringLiteral("/file0")),
                                           qvx::test::FileHolder::Sharing::None);
        QVERIFY(holder.holding());
#else
        // The link points at "missing", which does not exist next to it, so reading through the
        // link fails.
        fs::create_symlink("missing", (root + QStringLiteral("/dangling")).toStdString());
#endif
        Window win(m_program);
        // An active window counts as watched, so no announcement may be made.
        win.showActive();
        win.get<QLineEdit>("edDir")->setText(root);
        win.get<QAction>("actScan")->trigger();
        QTRY_COMPARE(win.w.windowTitle(), QStringLiteral("Done, 1 failure \u2013 Quorvex"));
        QCOMPARE(win.notifications, QStringList());
    }

    // Each row pairs an outcome with its title and message. The rows cover a stopped scan, an
    // empty folder, the singular wording for one file, and a plural count of failures.
    void outcomeTexts_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<int>("processed");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("stopped") << true << 3 << 10 << 1 << "Stopped"
                                 << "The scan was stopped after 3 of 10 files.";
        QTest::newRow("empty") << false << 0 << 0 << 0 << "Done, all read"
                               << "The folder holds no files.";
        QTest::newRow("one file") << false << 1 << 1 << 0 << "Done, all read"
                                  << "The one file was read from first to last byte.";
        QTest::newRow("failures") << false << 10 << 10 << 2 << "Done, 2 failures"
                                  << "2 of 10 files could not be read; the log lists them.";
    }

    void outcomeTexts()
    {
        QFETCH(bool, stopped);
        QFETCH(int, processed);
        QFETCH(int, total);
        QFETCH(int, failures);
        // Aggregate order here is stopped, files processed, files total, failures.
        const qvx::ScanOutcome outcome{stopped, processed, total, failures};
        QTEST(qvx::ScanProgressPresenter::outcomeTitle(outcome), "title");
        QTEST(qvx::ScanProgressPresenter::outcomeMessage(outcome), "message");
    }

    // A scan whose plan read a share of the folder says so, in its title as in its text, not that it
    // read every file.
    void outcomeMessageOfAShare()
    {
        // Designated initialisers leave the other fields at their defaults. Two planned files were
        // read and six were left, so the texts must not claim the whole folder.
        const qvx::ScanOutcome outcome{.filesProcessed = 2, .filesTotal = 2, .filesLeftForLater = 6};
        QCOMPARE(qvx::ScanProgressPresenter::outcomeTitle(outcome), QStringLiteral("Done, all planned read"));
        QCOMPARE(qvx::ScanProgressPresenter::outcomeMessage(outcome),
                 QStringLiteral(
                     "All 2 files planned were read from first to last byte; 6 are left for later scans."));
    }

    // The outcome line: how the scan ended, what was read, and every kind of finding by its count.
    void outcomeLines_data()
    {
        QTest::addColumn<qvx::ScanOutcome>("outcome");
        QTest::addColumn<QString>("line");
        // Large counts are grouped with a no-break space, for example 70520 becomes "70 520". That
        // keeps a number from being split across lines.
        const QString nbsp(QChar(0x00A0));
        QTest::newRow("all read") << qvx::ScanOutcome{false, 8, 8, 0} << "Done: all 8 files read";
        QTest::newRow("one file") << qvx::ScanOutcome{false, 1, 1, 0} << "Done: the one file read";
        QTest::newRow("no files") << qvx::ScanOutcome{false, 0, 0, 0} << "Done: the folder holds no files";
        // One file of 70521 failed, so the line counts the 70520 files read, not the total.
        QTest::newRow("a failure") << qvx::ScanOutcome{false, 70520, 70521, 1}
                                   << "Done: 70" + nbsp + "520 files read, 1 failure";
        // Silent changes are counted among the failures and shown in parentheses: 3 failures, 2 of
        // them silent.
        QTest::newRow("silent changes and warnings")
            << qvx::ScanOutcome{.filesProcessed = 1204,
                                .filesTotal = 1204,
                                .failures = 3,
                                .warnings = 1,
                                .silentChanges = 2}
            << "Done: 1" + nbsp + "204 files read, 3 failures (2 silent changes), 1 warning";
        QTest::newRow("warnings only")
            << qvx::ScanOutcome{.filesProcessed = 5, .filesTotal = 5, .warnings = 2}
            << "Done: all 5 files read, 2 warnings";
        QTest::newRow("stopped") << qvx::ScanOutcome{true, 1204, 8000, 0}
                                 << "Stopped after 1" + nbsp + "204 of 8" + nbsp + "000 files";
        QTest::newRow("stopped, a silent change")
            << qvx::ScanOutcome{.stopped = true,
                                .filesProcessed = 12,
                                .filesTotal = 1234567,
                                .failures = 1,
                                .silentChanges = 1}
            << "Stopped after 12 of 1" + nbsp + "234" + nbsp + "567 files, 1 failure (1 silent change)";
        // Stopped before counting ended, with every count at zero: the line names the counting
        // phase instead of giving numbers.
        QTest::newRow("stopped counting") << qvx::ScanOutcome{.stopped = true, .whileCounting = true}
                                          << "Stopped while the files were being counted";
        QTest::newRow("a share of the folder")
            << qvx::ScanOutcome{.filesProcessed = 2, .filesTotal = 2, .filesLeftForLater = 6}
            << "Done: 2 files read, 6 left for later scans";
    }
    void outcomeLines()
    {
        QFETCH(qvx::ScanOutcome, outcome);
        QTEST(qvx::ScanProgressPresenter::outcomeLine(outcome), "line");
    }

    void droppedFolderFillsTheField()
    {
        const QString root = makeTree(QStringLiteral("dropped"), 1);
        Window win(m_program);
        auto* field = win.get<QLineEdit>("edDir");
        bool accepted = false;
        // A folder dropped on the window itself fills the field, in native separators.
        dropOn(&win.w, QUrl::fromLocalFile(root), &accepted);
        QVERIFY(accepted);
        QCOMPARE(field->text(), QDir::toNativeSeparators(root));

        // A file stands for its folder, also when dropped on the field itself.
        field->clear();
        // Dropping a file gives its folder, the same text as dropping the folder.
        dropOn(field, QUrl::fromLocalFile(root + QStringLiteral("/file0")), &accepted);
        QVERIFY(accepted);
        QCOMPARE(field->text(), QDir::toNativeSeparators(root));

        // Nothing local: refused, the field unchanged.
        dropOn(&win.w, QUrl(QStringLiteral("https://example.org/folder")), &accepted);
        QVERIFY(!accepted);
        QCOMPARE(field->text(), QDir::toNativeSeparators(root));
    }

    void enterInTheFolderFieldStartsTheScan()
    {
        const QString root = makeTree(QStringLiteral("entered"), 2);
        Window win(m_program);
        // The window must be active so the key press reaches the focused field.
        win.showActive();
        auto* field = win.get<QLineEdit>("edDir");
        field->setText(root);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(win.w.windowTitle(), QStringLiteral("Done, all read \u2013 Quorvex"));

        QString message;
        // The answer is registered before Enter. QCOMPARE follows keyClick without waiting, so the
        // message must already be captured when keyClick returns.
        answerPopup(&message);
        field->setText(m_dir.filePath(QStringLiteral("no such folder")));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(message,
                 "The folder \"" + m_dir.filePath(QStringLiteral("no such folder")) + "\" does not exist.");
    }

    void f1OpensTheReadmeAndCtrlQCloses()
    {
        Window win(m_program);
        win.showActive();
        QTest::keyClick(&win.w, Qt::Key_F1);
        QCOMPARE(win.desktop->opened, QStringList{m_program + QStringLiteral("/readme.txt")});
        QTest::keyClick(&win.w, Qt::Key_Q, Qt::ControlModifier);
        // QTRY because closing may finish only after the key press has been handled.
        QTRY_VERIFY(!win.w.isVisible());
    }

    void checkForUpdatesStartsTheUpdaterBesideTheProgram()
    {
#ifdef Q_OS_WIN
        QSKIP("the stand-in updater is a shell script; Windows runs the real one in the update loop");
#endif
        // A stand-in updater: it writes the arguments it was given, one a line.
        const QString program = m_dir.filePath(QStringLiteral("with-updater"));
        QVERIFY(QDir().mkpath(program));
        const QString received = m_dir.filePath(QStringLiteral("received.txt"));
        const QString updater = program + QStringLiteral("/Wrenlift");
        // The script writes to a .part file and then renames it. The waiting check below therefore
        // sees received.txt only once it is complete.
        writeText(updater, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(received) +
                               ".part'\nmv '" + QFile::encodeName(received) + ".part' '" +
                               QFile::encodeName(received) + "'\n");
        // The script needs the owner's execute bit to be started.
        QVERIFY(QFile::setPermissions(updater, QFile::permissions(updater) | QFile::ExeOwner));
        Window win(program);
        win.w.setUpdateHost(QStringLiteral("updates.example.test"));
        // Uses the menu item. The second half uses the command, so both entry points are
        // exercised.
        win.get<QAction>("Checkforupdates1")->trigger();
        QTRY_VERIFY(QFile::exists(received));
        QFile file(received);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One argument per line: name, version from the build, and the update host followed by the
        // update list's path.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("-NAME:Quorvex\n-VERSION:" QVX_TEST_VERSION
                                "\n-URL:updates.example.test/xml/quorvex.xml\n"));

        // Without the updater: said, nothing started.
        Window alone(m_program);
        alone.w.setUpdateHost(QStringLiteral("updates.example.test"));
        QString message;
        answerPopup(&message);
        alone.get<QAction>("actCheckForUpdates")->trigger();
        QCOMPARE(message, QStringLiteral("File \"Wrenlift\" not found."));
    }

    // A build without an update server does not offer the check: the command and its menu item are
    // disabled and say why, nothing starts, and the about dialog leaves the updates address out.
    void checkForUpdatesIsNotOfferedWithoutAnUpdateServer()
    {
        Window built(m_program);
        // The default window follows the build: enabled only if the build defines an update host.
        const bool buildHasServer = !QStringLiteral(QVX_TEST_UPDATE_HOST).isEmpty();
        QCOMPARE(built.get<QAction>("actCheckForUpdates")->isEnabled(), buildHasServer);

        Window win(m_program);
        // Clearing the host must disable both entry points and put the reason in their tooltips.
        win.w.setUpdateHost(QString());
        for (const char* name : {"actCheckForUpdates", "Checkforupdates1"}) {
            auto* action = win.get<QAction>(name);
            QVERIFY2(!action->isEnabled(), name);
            QVERIFY2(action->toolTip().contains(QStringLiteral("no update server")),
                     qPrintable(action->toolTip()));
        }
        {
            // Bounds the popup answer to this block, so a message that never comes does not leave
            // an answer waiting into later steps.
            QObject scope; // ends the wait for a message that should not come
            QString message;
            answerPopup(&message, &scope);
            win.get<QAction>("actCheckForUpdates")->trigger();
            // Gives a popup 50 ms to appear. message must stay empty.
            QTest::qWait(50);
            QVERIFY2(message.isEmpty(), qPrintable(message));
        }

        for (const bool offered : {false, true}) {
            win.w.setUpdateHost(offered ? QStringLiteral("updates.example.test") : QString());
            // The flags start opposite to the expected value, so the comparison fails if the
            // dialog callback never ran.
            bool linkShown = !offered;
            bool captionShown = !offered;
            // The updates address and its caption must be shown only while a host is set.
            whenShown<qvx::TfrmAbout>([&](qvx::TfrmAbout* dialog) {
                linkShown = dialog->findChild<QWidget*>(QStringLiteral("lUpdatesURL"))->isVisible();
                captionShown = dialog->findChild<QWidget*>(QStringLiteral("lblUpdatesURL"))->isVisible();
                dialog->close();
            });
            win.get<QAction>("actAbout")->trigger();
            QCOMPARE(linkShown, offered);
            QCOMPARE(captionShown, offered);
        }
    }

    void sizeLimitsFitASmallScreen()
    {
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        // 1280/1.5 gives 853.33 and 800/1.5 gives 533.33; the available logical size is 853x533.
        QCOMPARE(screen, QSize(853, 533)); // 1280x800 at 150 %
        Window win(m_program);
        win.showActive();
        auto* scan = win.get<QPushButton>("btnScan");
        auto* details = win.get<QPushButton>("btnDetails");
        // Collapsed view: the window fits the screen and the scan button lies inside it.
        QVERIFY(win.w.height() <= screen.height());
        QVERIFY(bottomInClient(scan) <= win.w.height());

        details->click(); // the detailed view asks for 550 pixels, more than the screen has
        // The minimum height is capped to the screen, and the height shrinks to fit, so the window
        // can still be resized.
        QVERIFY(win.w.minimumHeight() <= screen.height());
        QTRY_VERIFY(win.w.height() <= screen.height());
        QCOMPARE(win.w.minimumWidth(), 450); // what fits stays as it is
        // Start, Exit and "<< Less" stay on the screen, 8 pixels above the outcome line at the
        // bottom edge.
        const QStatusBar* status = win.w.statusBar();
        // The scan button's bottom plus an 8-pixel gap meets the status bar's top. For example,
        // with a height of 533 and a 22-pixel bar, the button ends at 503.
        QTRY_COMPARE(bottomInClient(scan) + 8, win.w.height() - status->height());
        QCOMPARE(bottomInClient(status), win.w.height());
        QCOMPARE(bottomInClient(details), bottomInClient(scan));
        QCOMPARE(details->text(), QStringLiteral("<< &Less"));
        // The log keeps room for several rows.
        auto* list = win.get<QListWidget>("lbLog");
        // Whole text rows that fit. For example, a 90-pixel viewport with 18-pixel lines gives 5
        // rows.
        const int rows = list->viewport()->height() / list->fontMetrics().height();
        QVERIFY2(rows >= 4,
                 qPrintable(QStringLiteral("%1 rows in %2 px").arg(rows).arg(list->viewport()->height())));
        // Collapsing again must leave the window within the screen, with the scan button still
        // shown.
        details->click();
        QVERIFY(win.w.height() <= screen.height());
        QVERIFY(bottomInClient(scan) <= win.w.height());
    }
};

int main(int argc, char** argv)
{
    // The screen: 1280x800 pixels, shown at 150 %.
    // Relative to the working folder: the platform's options end at a colon, so a drive letter ("C:")
    // would cut an absolute path short.
    QTemporaryDir config(QStringLiteral("screens-XXXXXX"));
    // Relative to the working folder, so a drive letter's colon cannot end the option early. The
    // temporary folder lives under the working folder and is removed at exit.
    const QString screens = QDir::current().relativeFilePath(config.filePath(QStringLiteral("screens.json")));
    // The screen is 1280x800 at 96 dpi with a device ratio of 1. The 1.5 scale comes from
    // QT_SCALE_FACTOR below.
    writeText(screens, R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 800,
                            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Both variables must be set before the application object is built, because the platform and
    // the scale factor are read when it starts.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    qputenv("QT_SCALE_FACTOR", "1.5");
    qvx::GuardedApplication app(argc, argv, QStringLiteral("Quorvex"));
    tst_MainFormDesktop test;
    // qExec runs every private slot in declaration order, starting with initTestCase.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MainFormDesktop.moc"
