// Skin listing, fallbacks and the confinement of folder skins, with real skin folders.
// Covers validator/settings/SkinManager.cpp, SkinSheet.cpp.
#include "validator/settings/SettingsKeys.h"
#include "validator/settings/SkinManager.h"
#include "validator/settings/SkinSheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The first internal skin name. The tests expect it to be the default skin and the skin that
// setSkinName falls back to when a name cannot be used.
const QString kFirst = QStringLiteral("MacOS (internal)");

// Creates the parent folders first, so that nested paths such as "Blue/skin.qss" can be written in
// one call. A failing QVERIFY here returns only from this helper: it marks the test failed, but
// the caller goes on.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

QString internalSheet(const QString& resource)
{
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class tst_SkinManager : public QObject
{
    Q_OBJECT
private slots:
    // Clears the application style sheet before each test, so that a skin applied by one test is
    // not seen by the next; internalSkins relies on this when it expects an empty sheet before
    // activation.
    void init() { qApp->setStyleSheet({}); }
    void internalSkins();
    void listing();
    void fallbacks();
    void folderSkinApplies();
    void sanitize_data();
    void sanitize();
    void hostileSkinsDoNotEscape();
};

void tst_SkinManager::internalSkins()
{
    const QStringList names = qvx::SkinManager::internalSkinNames();
    QCOMPARE(names.size(), 3);
    QCOMPARE(names.first(), kFirst);
    QCOMPARE(qvx::SettingsKeys::kDefaultSkin, kFirst);
    for (const QString& name : names)
        QVERIFY2(name.endsWith(QStringLiteral(" (internal)")), qPrintable(name));
    QVERIFY(!internalSheet(QStringLiteral(":/qvx/skins/macos.qss")).isEmpty());

    qvx::SkinManager skins;
    // While inactive, each name is only remembered. The last one set is names.last(), which the
    // activation below is expected to apply as sandstone.qss.
    for (const QString& name : names) {
        skins.setSkinName(name);
        QCOMPARE(skins.skinName(), name);
    }
    // Inactive: remembered, not applied; activation applies it.
    QVERIFY(qApp->styleSheet().isEmpty());
    // Activation is expected to emit skinApplied exactly once and to apply the remembered skin.
    QSignalSpy applied(&skins, &qvx::SkinManager::skinApplied);
    skins.setActive(true);
    QCOMPARE(applied.size(), 1);
    QCOMPARE(qApp->styleSheet(), internalSheet(QStringLiteral(":/qvx/skins/sandstone.qss")));
    skins.setSkinName(kFirst);
    QCOMPARE(qApp->styleSheet(), internalSheet(QStringLiteral(":/qvx/skins/macos.qss")));
}

void tst_SkinManager::listing()
{
    QTemporaryDir dir;
    qvx::SkinManager skins;
    const QStringList internal = qvx::SkinManager::internalSkinNames();
    QCOMPARE(skins.skinNames(), internal);
    skins.setSkinFolder(dir.filePath(QStringLiteral("missing")));
    QCOMPARE(skins.skinNames(), internal);

    // A folder skin is any subfolder of the skin folder, listed even without a skin.qss. Names
    // starting with a dot and loose files are left out. The list comes after the internal names,
    // in an order where "Gamma Ray" precedes "alpha", which is a case-sensitive sort.
    for (const char* sub : {"beta", "alpha", ".git", "Gamma Ray"})
        QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(sub)));
    writeFile(dir.filePath(QStringLiteral("loose.qss")), "QWidget {}");
    skins.setSkinFolder(dir.path());
    QCOMPARE(skins.skinFolder(), dir.path());
    const QStringList folderSkins{QStringLiteral("Gamma Ray"), QStringLiteral("alpha"),
                                  QStringLiteral("beta")};
    QCOMPARE(skins.skinNames(), internal + folderSkins);
}

void tst_SkinManager::fallbacks()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("Blue/skin.qss")), "QWidget { color: blue; }");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("NoSheet")));
    writeFile(dir.filePath(QStringLiteral(".Hidden/skin.qss")), "QWidget { color: red; }");
    const QString first = internalSheet(QStringLiteral(":/qvx/skins/macos.qss"));

    qvx::SkinManager skins;
    skins.setActive(true);
    skins.setSkinFolder(dir.path());
    // Each name here is refused, and the skin falls back to kFirst. The names are unknown, empty,
    // a folder with no sheet, a hidden folder, and the skin folder itself reached through "..".
    // The last is an internal name in the wrong case, so the match is exact.
    for (const QString& name :
         {QStringLiteral("No such skin"), QString(), QStringLiteral("NoSheet"), QStringLiteral(".Hidden"),
          QStringLiteral("../") + QFileInfo(dir.path()).fileName(), QStringLiteral("macos (internal)")}) {
        // Switching to another internal skin first makes each fallback a real change. Without it,
        // a refused name could leave kFirst in place and still pass.
        skins.setSkinName(QStringLiteral("Graphite (internal)"));
        skins.setSkinName(name);
        QCOMPARE(skins.skinName(), kFirst);
        QCOMPARE(qApp->styleSheet(), first);
    }
    // A folder skin is only found in the current folder.
    skins.setSkinName(QStringLiteral("Blue"));
    QCOMPARE(skins.skinName(), QStringLiteral("Blue"));
    // Changing the folder does not reload the skin in use. Setting the name again looks in the new
    // folder, which has no "Blue", so it falls back.
    skins.setSkinFolder(dir.filePath(QStringLiteral("elsewhere")));
    QCOMPARE(skins.skinName(), QStringLiteral("Blue")); // the skin in use is not reloaded
    skins.setSkinName(QStringLiteral("Blue"));
    QCOMPARE(skins.skinName(), kFirst);
}

void tst_SkinManager::folderSkinApplies()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("Pics/img/tile.png")), "not really a png");
    writeFile(dir.filePath(QStringLiteral("Pics/skin.qss")),
              "QPushButton { background-image: url(img/tile.png); color: #123456; }");
    qvx::SkinManager skins;
    skins.setActive(true);
    skins.setSkinFolder(dir.path());
    skins.setSkinName(QStringLiteral("Pics"));
    QCOMPARE(skins.skinName(), QStringLiteral("Pics"));
    // The relative url is expected to be rewritten as the quoted canonical path of the file. The
    // file only has to exist; its content is never checked as an image.
    const QString canonical =
        QFileInfo(dir.filePath(QStringLiteral("Pics/img/tile.png"))).canonicalFilePath();
    QCOMPARE(qApp->styleSheet(),
             QStringLiteral("QPushButton { background-image: url(\"%1\"); color: #123456; }").arg(canonical));

    // The skins shipped beside the program are valid folder skins.
    const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/skins");
    // This needs a "skins" folder beside the test binary holding at least "Aurora" and "Ink".
    skins.setSkinFolder(shipped);
    QVERIFY(skins.skinNames().contains(QStringLiteral("Aurora")));
    QVERIFY(skins.skinNames().contains(QStringLiteral("Ink")));
    skins.setSkinName(QStringLiteral("Aurora"));
    QCOMPARE(skins.skinName(), QStringLiteral("Aurora"));
    QVERIFY(qApp->styleSheet().contains(
        QFileInfo(shipped + QStringLiteral("/Aurora/backdrop.png")).canonicalFilePath()));
}

void tst_SkinManager::sanitize_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("expected"); // %1 = the skin folder's canonical path
    // A refused url becomes url("") rather than being dropped, so the declaration around it stays
    // well-formed.
    const QString empty = QStringLiteral("url(\"\")");
    QTest::newRow("relative") << "a { image: url(in.png) }"
                              << "a { image: url(\"%1/in.png\") }";
    QTest::newRow("quoted, spaced") << "a{image:URL( 'in.png' )}"
                                    << "a{image:url(\"%1/in.png\")}";
    QTest::newRow("dot segments inside") << "a{image:url(\"sub/../in.png\")}"
                                         << "a{image:url(\"%1/in.png\")}";
    QTest::newRow("windows separators") << "a{image:url(sub\\..\\in.png)}"
                                        << "a{image:url(\"%1/in.png\")}";
    QTest::newRow("parent") << "a{image:url(../../etc/passwd)}"
                            << "a{image:" + empty + "}";
    QTest::newRow("sibling skin") << "a{image:url(../Other/out.png)}"
                                  << "a{image:" + empty + "}";
    QTest::newRow("absolute") << "a{image:url(/etc/passwd)}"
                              << "a{image:" + empty + "}";
    QTest::newRow("scheme") << "a{image:url(file:///etc/passwd)}"
                            << "a{image:" + empty + "}";
    QTest::newRow("web") << "a{image:url(https://example.org/x.png)}"
                         << "a{image:" + empty + "}";
    QTest::newRow("resource") << "a{image:url(:/qvx/skins/macos.qss)}"
                              << "a{image:" + empty + "}";
#ifndef Q_OS_WIN // QFile::link makes a shortcut there: an ordinary file in the skin, followed by no one
    QTest::newRow("symlink out") << "a{image:url(link.png)}"
                                 << "a{image:" + empty + "}";
#endif
    QTest::newRow("missing file") << "a{image:url(nothere.png)}"
                                  << "a{image:" + empty + "}";
    // With no closing parenthesis, the url( keyword is renamed invalid(, so no url is left to
    // load.
    QTest::newRow("unterminated") << "a{image:url(/etc/passwd"
                                  << "a{image:invalid(/etc/passwd";
    // The backslash is removed, so a CSS escape cannot spell "url". The result "u72l" is then no
    // url at all.
    QTest::newRow("escaped url") << "a{image:u\\72l(/etc/passwd)}"
                                 << "a{image:u72l(/etc/passwd)}";
    QTest::newRow("property") << "QLineEdit{qproperty-text: \"gotcha\"; color: red}"
                              << "QLineEdit{color: red}";
    QTest::newRow("property with a url") << "a{qproperty-icon: url(in.png); color: red}"
                                         << "a{color: red}";
    // The inner qproperty declaration is removed, and so is the qproperty that joining the
    // remaining text forms. Removal therefore repeats until none is left.
    QTest::newRow("property inside a property") << "a{qproqproperty-x:;perty-text: y}"
                                                << "a{}";
    // Removing the inner declaration joins the text into "url(", which is then renamed as in the
    // unterminated case.
    QTest::newRow("property joining a url") << "a{image:uqproperty-x:;rl(/etc/passwd)}"
                                            << "a{image:invalid(/etc/passwd)}";
    // A comment between the property name and the colon still lets the declaration be found and
    // removed.
    QTest::newRow("comment before the colon") << "a{qproperty-text/* */: y}"
                                              << "a{}";
}

void tst_SkinManager::sanitize()
{
    QFETCH(QString, sheet);
    QFETCH(QString, expected);
    QTemporaryDir root;
    const QString skinDir = root.filePath(QStringLiteral("Mine"));
    writeFile(skinDir + QStringLiteral("/in.png"), "x");
    QVERIFY(QDir().mkpath(skinDir + QStringLiteral("/sub")));
    writeFile(root.filePath(QStringLiteral("Other/out.png")), "x");
    // link.png lies inside the skin but points into the sibling skin "Other". The "symlink out"
    // row expects it refused, because its target resolves outside the skin folder.
    QVERIFY(
        QFile::link(root.filePath(QStringLiteral("Other/out.png")), skinDir + QStringLiteral("/link.png")));
    const QString canonical = QFileInfo(skinDir).canonicalFilePath();
    // arg() is applied only when %1 is present, since QString::arg warns when the string has no
    // place marker.
    QCOMPARE(qvx::SkinSheet::sanitize(sheet, skinDir),
             expected.contains(QStringLiteral("%1")) ? expected.arg(canonical) : expected);
}

void tst_SkinManager::hostileSkinsDoNotEscape()
{
    QTemporaryDir dir;
    // The padding alone is kMaxSheetBytes long, so with the first line the file exceeds the limit
    // and the skin is refused.
    writeFile(dir.filePath(QStringLiteral("Huge/skin.qss")),
              QByteArray("QWidget { color: red; }\n") + QByteArray(qvx::SkinSheet::kMaxSheetBytes, ' '));
    writeFile(dir.filePath(QStringLiteral("Broken/skin.qss")),
              "QPushButton { border-image: url(../../../../etc/passwd) 4 4 4 4; }\n"
              "}}} QWidget {{ color: ; background: url(\n \x01\xff\xfe [[[ ;;; QLabel { font: 900px");
    qvx::SkinManager skins;
    skins.setActive(true);
    skins.setSkinFolder(dir.path());

    skins.setSkinName(QStringLiteral("Huge"));
    QCOMPARE(skins.skinName(), kFirst);

    // A malformed sheet is still accepted by name. Only its url leading out of the folder is
    // removed.
    skins.setSkinName(QStringLiteral("Broken"));
    QCOMPARE(skins.skinName(), QStringLiteral("Broken"));
    QVERIFY(!qApp->styleSheet().contains(QStringLiteral("passwd")));
    // Widgets still show and paint under it.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("label"), &window));
    layout->addWidget(new QPushButton(QStringLiteral("button"), &window));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.grab().isNull());
}

QTEST_MAIN(tst_SkinManager)
#include "tst_SkinManager.moc"
