// The validator's start and end as a user meets them: the licence on a first start, the settings of
// the last run on the next one, and the defaults for empty stored values.
// Covers validator/ui/ValidatorStart.cpp.
#include "common/ErrorReporter.h"
#include "tests/validator/ui/WindowTestSupport.h"
#include "validator/dialogs/EULAForm.h"
#include "validator/dialogs/FolderEdit.h"
#include "validator/dialogs/OptionsForm.h"
#include "validator/settings/SkinManager.h"
#include "validator/ui/MainForm.h"
#include "validator/ui/ValidatorStart.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// True when a top-level TfrmMain is shown. The licence handler uses it to record "licence after
// main", which no expected order contains, so a licence asked for after the window opens fails the
// comparison of the seen list.
bool mainWindowVisible()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<qvx::TfrmMain*>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

// Reads a resource as UTF-8 text, or gives an empty string when it cannot be opened.
QString internalSheet(const QString& resource)
{
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Each test gives ValidatorStart::run or TfrmMain a SettingsStore on a temporary file and a
// program folder. whenShown handlers answer the dialogs and the window as they come up, and the
// test checks what they saw and what reached the disk afterwards.
class tst_ValidatorStart : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test locations, so settings and data of the user running
    // the tests are neither read nor changed.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Agreeing and disagreeing with a licence file present, and agreeing when licence.txt is
    // absent from the program folder.
    void firstStartAsksForTheLicence_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::addColumn<bool>("licencePresent");
        QTest::newRow("agree") << true << true;
        QTest::newRow("disagree") << false << true;
        QTest::newRow("licence.txt missing, agree") << true << false;
    }
    void firstStartAsksForTheLicence()
    {
        QFETCH(bool, agree);
        QFETCH(bool, licencePresent);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(program));
        if (licencePresent)
            writeText(program + "/licence.txt", "Our licence.\n");
        const QString settingsFile = dir.filePath(QStringLiteral("config/qvx.xml"));

        QStringList seen; // the windows in the order they came up
        QString errorText;
        QString licenceText;
        QObject scope;
        // Each handler appends to seen, so the list records the order in which the error report,
        // the licence and the main window came up.
        whenShown<qvx::ErrorReportDialog>(
            [&](qvx::ErrorReportDialog* dialog) {
                seen << QStringLiteral("error");
                errorText = dialog->text();
                dialog->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
            },
            &scope);
        whenShown<qvx::TfrmEULA>([&](qvx::TfrmEULA* dialog) {
            seen << (mainWindowVisible() ? QStringLiteral("licence after main") : QStringLiteral("licence"));
            licenceText = dialog->findChild<QPlainTextEdit*>(QStringLiteral("mmEULA"))->toPlainText();
            dialog
                ->findChild<QPushButton*>(agree ? QStringLiteral("btnAgree") : QStringLiteral("btnDisagree"))
                ->click();
        });
        // The agreement is on the disk by the time the window shows: a program killed then does
        // not ask again.
        bool agreedOnDisk = false;
        // A second SettingsStore loads the file on its own, so it sees only what was saved, not
        // what is held in the store passed to run.
        whenShown<qvx::TfrmMain>(
            [&](qvx::TfrmMain* window) {
                seen << QStringLiteral("main");
                qvx::SettingsStore onDisk(settingsFile);
                agreedOnDisk = onDisk.load() == qvx::SettingsStore::LoadResult::Loaded &&
                               onDisk.readBool(qvx::SettingsKeys::kAcceptEULA);
                window->close();
            },
            &scope);

        qvx::SettingsStore store(settingsFile);
        // run returns 0 in every row, disagreement included.
        QCOMPARE(qvx::ValidatorStart::run(store, program), 0);
        QCOMPARE(agreedOnDisk, agree);

        // The licence always comes up; a missing licence.txt adds an error report before it, and
        // agreeing adds the main window after it. For example, missing and agreed gives error,
        // licence, main.
        QStringList expected{QStringLiteral("licence")};
        if (!licencePresent)
            expected.prepend(QStringLiteral("error"));
        if (agree)
            expected << QStringLiteral("main");
        QCOMPARE(seen, expected);
        // With no licence file the dialog still shows, with an empty text.
        QCOMPARE(licenceText, licencePresent ? QStringLiteral("Our licence.\n") : QString());
        if (!licencePresent)
            QVERIFY2(errorText.contains(QStringLiteral("licence.txt")), qPrintable(errorText));
        if (!agree) {
            // Disagreeing leaves no settings file behind, not even an empty one.
            QVERIFY(!QFileInfo::exists(settingsFile)); // nothing written
            return;
        }
        qvx::SettingsStore written(settingsFile);
        QCOMPARE(written.load(), qvx::SettingsStore::LoadResult::Loaded);
        QVERIFY(written.readBool(qvx::SettingsKeys::kAcceptEULA));
    }

    // The store is saved with the licence already agreed, so neither run asks for it. The skin
    // folder beside the program holds one skin, Plain, whose colour shows in the style sheet.
    void settingsComeBackOnTheNextStart()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("program"));
        const QString data = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(program + "/skins/Plain"));
        QVERIFY(QDir().mkpath(data));
        writeText(program + "/skins/Plain/skin.qss", "QWidget { color: rgb(1, 2, 3); }");
        const QString settingsFile = dir.filePath(QStringLiteral("qvx.xml"));
        QVERIFY(agreedStore(settingsFile).save());

        // First run: a folder, a place and a skin chosen, then closed.
        whenShown<qvx::TfrmMain>([&](qvx::TfrmMain* window) {
            window->findChild<QLineEdit*>(QStringLiteral("edDir"))->setText(data);
            window->move(120, 90);
            // Only the width is changed; the height stays as the window has it.
            window->resize(640, window->height());
            // The options handler is set up before Preferences1 is triggered, so it is waiting
            // when the dialog opens. It picks Plain and confirms with OK before the window closes.
            whenShown<qvx::TfrmOptions>([](qvx::TfrmOptions* options) {
                auto* skins = options->findChild<QComboBox*>(QStringLiteral("cbSkins"));
                skins->setCurrentIndex(skins->findText(QStringLiteral("Plain")));
                options->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            });
            window->findChild<QAction*>(QStringLiteral("Preferences1"))->trigger();
            window->close();
        });
        qvx::SettingsStore first(settingsFile);
        QCOMPARE(qvx::ValidatorStart::run(first, program), 0);

        // Next run: all of it back, and no licence asked for.
        qApp->setStyleSheet({});
        QObject scope;
        bool licenceAsked = false;
        whenShown<qvx::TfrmEULA>(
            [&](qvx::TfrmEULA* dialog) {
                licenceAsked = true;
                dialog->findChild<QPushButton*>(QStringLiteral("btnAgree"))->click();
            },
            &scope);
        QString folder;
        QString skin;
        QPoint position;
        int width = 0;
        whenShown<qvx::TfrmMain>([&](qvx::TfrmMain* window) {
            folder = window->findChild<QLineEdit*>(QStringLiteral("edDir"))->text();
            skin = window->findChild<qvx::SkinManager*>(QStringLiteral("smApplication"))->skinName();
            position = window->pos();
            width = window->width();
            window->close();
        });
        // A new store on the same file, so everything comes back from the disk and nothing from
        // the first run's store.
        qvx::SettingsStore second(settingsFile);
        QCOMPARE(qvx::ValidatorStart::run(second, program), 0);
        QVERIFY(!licenceAsked);
        QCOMPARE(folder, data);
        QCOMPARE(skin, QStringLiteral("Plain"));
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("rgb(1, 2, 3)")));
        QCOMPARE(position, QPoint(120, 90));
        QCOMPARE(width, 640);
    }

    // Stored but empty skin name and skin folder give the built-in MacOS skin and the skins folder
    // beside the program.
    void emptyStoredValuesTakeTheDefaults()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(program));
        qvx::SettingsStore store = agreedStore(dir.filePath(QStringLiteral("qvx.xml")));
        store.writeText(qvx::SettingsKeys::kSelectedSkin, {});
        store.writeText(qvx::SettingsKeys::kSkinFolder, {});
        // Another manager applies a different skin first, so the window has to replace a sheet
        // already set, not just fill an empty one.
        qvx::SkinManager earlier; // another skin in use before
        earlier.setActive(true);
        earlier.setSkinName(QStringLiteral("Graphite (internal)"));

        qvx::TfrmMain window(store, program);
        auto* skins = window.findChild<qvx::SkinManager*>(QStringLiteral("smApplication"));
        QCOMPARE(skins->skinName(), QStringLiteral("MacOS (internal)"));
        // The application's sheet must equal the resource's text exactly.
        QCOMPARE(qApp->styleSheet(), internalSheet(QStringLiteral(":/qvx/skins/macos.qss")));
        const QString defaultFolder = QDir::toNativeSeparators(program + QStringLiteral("/skins"));
        QCOMPARE(skins->skinFolder(), defaultFolder);

        QString folderShown;
        whenShown<qvx::TfrmOptions>([&](qvx::TfrmOptions* options) {
            folderShown = options->findChild<qvx::FolderEdit*>(QStringLiteral("edSkinFolder"))->text();
            options->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        // The options dialog shows the default folder, yet the store keeps its empty value.
        window.findChild<QAction*>(QStringLiteral("actPreferences"))->trigger();
        QCOMPARE(folderShown, defaultFolder);
        QCOMPARE(store.readText(qvx::SettingsKeys::kSkinFolder), QString()); // no default written back

        // An empty folder field is kept as it is when the window closes.
        window.show();
        window.close();
        QVERIFY(store.contains(qvx::SettingsKeys::kSelectedFolder));
        QCOMPARE(store.readText(qvx::SettingsKeys::kSelectedFolder), QString());
    }

    // "qvx FOLDER": the folder takes the stored one's place, the scan waits for Start, and the folder
    // is the one kept for the next start.
    void folderFromTheCommandLineFillsTheField()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("program"));
        const QString stored = dir.filePath(QStringLiteral("stored"));
        // Native separators, because the field and the stored value are compared with this form.
        const QString given = QDir::toNativeSeparators(dir.filePath(QStringLiteral("given")));
        QVERIFY(QDir().mkpath(program));
        QVERIFY(QDir().mkpath(given));
        // The folder holds a 100-byte file, so "0 / 0" files processed shows that no scan ran
        // before Start.
        writeFile(given + QStringLiteral("/file.bin"), 100);
        const QString settingsFile = dir.filePath(QStringLiteral("qvx.xml"));
        qvx::SettingsStore agreed = agreedStore(settingsFile);
        // The stored folder differs from the given one, so what is shown and written back can only
        // come from the argument.
        agreed.writeText(qvx::SettingsKeys::kSelectedFolder, stored);
        QVERIFY(agreed.save());

        QString shown;
        QString scanCaption;
        QString filesProcessed;
        whenShown<qvx::TfrmMain>([&](qvx::TfrmMain* window) {
            shown = window->findChild<QLineEdit*>(QStringLiteral("edDir"))->text();
            scanCaption = window->findChild<QPushButton*>(QStringLiteral("btnScan"))->text();
            filesProcessed = window->findChild<QLabel*>(QStringLiteral("lFilesProcessed"))->text();
            window->close();
        });
        qvx::SettingsStore store(settingsFile);
        QCOMPARE(qvx::ValidatorStart::run(store, program, given), 0);
        QCOMPARE(shown, given);
        QCOMPARE(scanCaption, QStringLiteral("&Start"));
        QCOMPARE(filesProcessed, QStringLiteral("0 / 0"));

        qvx::SettingsStore written(settingsFile);
        QCOMPARE(written.load(), qvx::SettingsStore::LoadResult::Loaded);
        // The folder from the command line replaces the stored one on disk.
        QCOMPARE(written.readText(qvx::SettingsKeys::kSelectedFolder), given);
    }

    // Absent and empty arguments give an empty string. A trailing separator is dropped, a relative
    // path is resolved against the current folder with ".." collapsed ("photos/../music" gives
    // <current>/music), only the first of several arguments counts, and results use native
    // separators.
    void startFolderFromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        const QString here = QDir::currentPath();
        const QString root = QDir::rootPath(); // "/", or a drive's root such as "C:/"
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("empty") << QStringList{QString()} << QString();
        QTest::newRow("absolute") << QStringList{root + QStringLiteral("data/photos")}
                                  << QDir::toNativeSeparators(root + QStringLiteral("data/photos"));
        QTest::newRow("trailing separator") << QStringList{root + QStringLiteral("data/photos/")}
                                            << QDir::toNativeSeparators(root + QStringLiteral("data/photos"));
        QTest::newRow("relative") << QStringList{QStringLiteral("photos/../music")}
                                  << QDir::toNativeSeparators(here + QStringLiteral("/music"));
        QTest::newRow("first of two") << QStringList{root + QStringLiteral("a"), root + QStringLiteral("b")}
                                      << QDir::toNativeSeparators(root + QStringLiteral("a"));
#ifdef Q_OS_WIN
        // As Explorer's "Validate with Quorvex" and a command prompt pass it.
        QTest::newRow("another drive")
            << QStringList{QStringLiteral("D:\\Archive\\")} << QStringLiteral("D:\\Archive");
#endif
    }
    void startFolderFromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        // A pure function of its arguments: no window or store is needed.
        QCOMPARE(qvx::ValidatorStart::startFolderFromArguments(arguments), expected);
    }
};

QTEST_MAIN(tst_ValidatorStart)
#include "tst_ValidatorStart.moc"
