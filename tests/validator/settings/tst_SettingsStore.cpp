// The settings store and the property saver against real files.
// Covers validator/settings/SettingsStore.cpp, PropertySaver.cpp.
#include "tests/validator/settings/FileSizeLimit.h"
#include "validator/settings/PropertySaver.h"
#include "validator/settings/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

class tst_SettingsStore : public QObject
{
    Q_OBJECT
private slots:
    void roundTripThroughFile();
    void defaultsAndKinds();
    void damagedFileIsKeptAside_data();
    void damagedFileIsKeptAside();
    void failedSaveLeavesOldFile();
    void fileLocation();
    void propertySaverRestoresGeometry();
};

void tst_SettingsStore::roundTripThroughFile()
{
    QTemporaryDir dir;
    // The sub folder does not exist yet; save() has to create it.
    const QString path = dir.filePath(QStringLiteral("sub/qvx.xml"));
    {
        qvx::SettingsStore store(path);
        // A missing file loads as Missing, not as Damaged.
        QCOMPARE(store.load(), qvx::SettingsStore::LoadResult::Missing);
        // XML special characters, non-ASCII, an emoji, an empty value and leading or trailing
        // spaces, tabs and CRLF must all come back unchanged from the file.
        store.writeText(QStringLiteral("SelectedFolder"), QStringLiteral("/data/Fotos <&> \"Ünïcødé\" 📁"));
        store.writeText(QStringLiteral("SkinFolder3.6"), QString());
        store.writeText(QStringLiteral("SelectedSkin"), QStringLiteral("  padded\ttab\r\nline  "));
        store.writeBool(QStringLiteral("AcceptEULA"), true);
        QVERIFY(store.save());
    }
    qvx::SettingsStore store(path);
    QCOMPARE(store.load(), qvx::SettingsStore::LoadResult::Loaded);
    QCOMPARE(store.readText(QStringLiteral("SelectedFolder")),
             QStringLiteral("/data/Fotos <&> \"Ünïcødé\" 📁"));
    // An empty text still counts as stored: contains() is true and the given default is not used.
    QVERIFY(store.contains(QStringLiteral("SkinFolder3.6")));
    QCOMPARE(store.readText(QStringLiteral("SkinFolder3.6"), QStringLiteral("default")), QString());
    QCOMPARE(store.readText(QStringLiteral("SelectedSkin")), QStringLiteral("  padded\ttab\r\nline  "));
    QCOMPARE(store.readBool(QStringLiteral("AcceptEULA")), true);
}

void tst_SettingsStore::defaultsAndKinds()
{
    QTemporaryDir dir;
    qvx::SettingsStore store(dir.filePath(QStringLiteral("qvx.xml")));
    store.load();
    // With nothing stored, readText falls back to an empty string and readBool to false, unless a
    // default is passed.
    QCOMPARE(store.readText(QStringLiteral("SelectedFolder")), QString());
    QCOMPARE(store.readText(QStringLiteral("SelectedFolder"), QStringLiteral("x")), QStringLiteral("x"));
    QCOMPARE(store.readBool(QStringLiteral("AcceptEULA")), false);
    QCOMPARE(store.readBool(QStringLiteral("AcceptEULA"), true), true);

    // Writing replaces the kind too; a value of the other kind reads as missing.
    store.writeText(QStringLiteral("AcceptEULA"), QStringLiteral("yes"));
    QCOMPARE(store.readBool(QStringLiteral("AcceptEULA")), false);
    store.writeBool(QStringLiteral("AcceptEULA"), true);
    QCOMPARE(store.readBool(QStringLiteral("AcceptEULA")), true);
    QCOMPARE(store.readText(QStringLiteral("AcceptEULA"), QStringLiteral("d")), QStringLiteral("d"));
    QVERIFY(store.save());
    // A second store on the same file reads the bool back, so the value's kind survives saving.
    qvx::SettingsStore again(store.filePath());
    QCOMPARE(again.load(), qvx::SettingsStore::LoadResult::Loaded);
    QCOMPARE(again.readBool(QStringLiteral("AcceptEULA")), true);
}

void tst_SettingsStore::damagedFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("unreadable");
    // Five ways a file can be unusable; an empty file of zero bytes also counts as Damaged rather
    // than Missing.
    QTest::newRow("not xml") << QByteArray("\x01\x02garbage<<") << false;
    QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\"?><quorvex-settings><text key=\"a\">x")
                               << false;
    QTest::newRow("someone else's xml") << QByteArray("<?xml version=\"1.0\"?><html/>") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("read fails") << QByteArray() << true;
}

void tst_SettingsStore::damagedFileIsKeptAside()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, unreadable);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qvx.xml"));
    if (unreadable) {
        // Opens, but every read fails.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    qvx::SettingsStore store(path);
    // After a damaged load the store holds nothing, so reads fall back to their defaults.
    QCOMPARE(store.load(), qvx::SettingsStore::LoadResult::Damaged);
    QCOMPARE(store.readText(QStringLiteral("a"), QStringLiteral("default")), QStringLiteral("default"));
    // load() moves the damaged file aside to damagedFilePath(path); for the link case the link
    // itself may be what moved, so isSymLink is accepted because exists() follows the link.
    QVERIFY(!QFileInfo::exists(path));
    const QString aside = qvx::SettingsStore::damagedFilePath(path);
    QVERIFY(QFileInfo(aside).isSymLink() || QFileInfo::exists(aside));
    if (!unreadable) {
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
    }
    // The next save starts a fresh file.
    store.writeBool(QStringLiteral("AcceptEULA"), true);
    // With the damaged file gone from its place, save writes a new file that loads cleanly.
    QVERIFY(store.save());
    qvx::SettingsStore again(path);
    QCOMPARE(again.load(), qvx::SettingsStore::LoadResult::Loaded);
}

void tst_SettingsStore::failedSaveLeavesOldFile()
{
    QTemporaryDir dir;
    // A folder that cannot be made, even by root: its parent is a regular file.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    qvx::SettingsStore unwritable(blocker + QStringLiteral("/sub/qvx.xml"));
    unwritable.writeText(QStringLiteral("k"), QStringLiteral("v"));
    // save() must report failure when the folder for the file cannot be made.
    QVERIFY(!unwritable.save());

    // The file itself is a folder: the save fails and leaves no temporary file behind.
    const QString path = dir.filePath(QStringLiteral("qvx.xml"));
    QVERIFY(QDir().mkpath(path));
    qvx::SettingsStore store(path);
    store.writeText(QStringLiteral("k"), QStringLiteral("v"));
    QVERIFY(!store.save());
    // The folder standing at the file's path is not replaced, and among files only the blocker
    // remains, so no temporary file was left.
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("blocker")});

    // A write that fails part-way leaves the earlier file as it was.
    const QString good = dir.filePath(QStringLiteral("good/qvx.xml"));
    qvx::SettingsStore first(good);
    first.writeText(QStringLiteral("SelectedFolder"), QStringLiteral("kept"));
    QVERIFY(first.save());
    // 100000 characters, far past the 1024-byte limit below, so the save fails while writing.
    first.writeText(QStringLiteral("SelectedFolder"), QString(100000, QLatin1Char('x')));
    {
        FileSizeLimit limit(1024);
        if (!limit.ok())
            QSKIP("no file size limit on this system");
        QVERIFY(!first.save());
    }
    qvx::SettingsStore reread(good);
    QCOMPARE(reread.load(), qvx::SettingsStore::LoadResult::Loaded);
    QCOMPARE(reread.readText(QStringLiteral("SelectedFolder")), QStringLiteral("kept"));
    // Hidden files included, only the settings file is in the folder: no temporary or backup copy
    // is left from the failed save.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("good"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("qvx.xml")});
}

void tst_SettingsStore::fileLocation()
{
    QTemporaryDir program;
    QTemporaryDir config;
    const QString perUser = config.filePath(QStringLiteral("quorvex/qvx.xml"));
    // Without a settings file next to the program, the path lies in a subfolder of the config
    // folder.
    QCOMPARE(qvx::SettingsStore::defaultFilePath(program.path(), config.path()), perUser);
    QFile portable(program.filePath(QStringLiteral("qvx.xml")));
    QVERIFY(portable.open(QIODevice::WriteOnly));
    portable.close();
    // Once a settings file exists in the program folder, that one is chosen instead.
    QCOMPARE(qvx::SettingsStore::defaultFilePath(program.path(), config.path()), portable.fileName());
}

void tst_SettingsStore::propertySaverRestoresGeometry()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qvx.xml"));
    {
        qvx::SettingsStore store(path);
        QWidget window;
        window.setGeometry(120, 90, 510, 333);
        window.show();
        // The window is shown and exposed before saving, so the geometry saved is the one applied
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // PropertySaver only puts the geometry into the store; store.save() is what writes the
        // file.
        qvx::PropertySaver(store).save(window);
        QVERIFY(store.save());
    }
    qvx::SettingsStore store(path);
    QCOMPARE(store.load(), qvx::SettingsStore::LoadResult::Loaded);
    QWidget window;
    // restore() reports true and sets both size and position from the stored values.
    QVERIFY(qvx::PropertySaver(store).restore(window));
    QCOMPARE(window.size(), QSize(510, 333));
    QCOMPARE(window.pos(), QPoint(120, 90));

    qvx::SettingsStore empty(dir.filePath(QStringLiteral("none.xml")));
    QWidget untouched;
    untouched.resize(200, 100);
    // The store is never loaded and holds nothing, so restore() reports false and leaves the
    // widget's size as it was.
    QVERIFY(!qvx::PropertySaver(empty).restore(untouched));
    QCOMPARE(untouched.size(), QSize(200, 100));
}

QTEST_MAIN(tst_SettingsStore)
#include "tst_SettingsStore.moc"
