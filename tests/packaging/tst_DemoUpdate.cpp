// The update demonstration of examples/ as scripts/demo-update.sh runs it: the example server, the
// example options file, and the updater's window going from the check to the downloaded "installer".
// Covers examples/serve.py and examples/demo-update, with updater/ui/FMain.cpp.
#include "updater/params/DefaultUpdateEnvironment.h"
#include "updater/ui/FMain.h"
#include "updater/ui/WizardControl.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace wrenlift; // the updater's parameters and PAD reading

using wrenlift::WizardControl;
using wrenlift::WizardPage;

// One slot drives the updater window against the example server, from the options file through to
// the downloaded file.
class TestDemoUpdate : public QObject
{
    Q_OBJECT

private slots:
    void demoUpdateRunsThroughToTheInstaller();
};

void TestDemoUpdate::demoUpdateRunsThroughToTheInstaller()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Without python3 the server cannot run, so the test is skipped rather than failed.
    if (python.isEmpty())
        QSKIP("python3 serves the demonstration and is not installed");
    const QDir examples(QStringLiteral(QVX_SOURCE_DIR "/examples"));

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 leaves the choice of port to the server, whose first output line gives the base
    // address; errors are forwarded so that only that address is read from standard output.
    server.start(python, {examples.filePath(QStringLiteral("serve.py")),
                          examples.filePath(QStringLiteral("demo-update")), QStringLiteral("--port"),
                          QStringLiteral("0")});
    QVERIFY(server.waitForStarted());
    // QTRY_VERIFY polls with a timeout until a whole line has arrived.
    QTRY_VERIFY(server.canReadLine());
    const QString base = QString::fromUtf8(server.readLine()).trimmed();
    QVERIFY2(base.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(base));

    QTemporaryDir work;
    // TMPDIR points into the work folder, so temporary files of this process go there and vanish
    // with QTemporaryDir.
    qputenv("TMPDIR", QFile::encodeName(work.path()));
    const QString store = work.filePath(QStringLiteral("store"));
    UpdateEnvironment environment = defaultUpdateEnvironment();
    // The desktop folder lies in the work folder, so the run never writes to the user's desktop.
    environment.desktopFolder = work.filePath(QStringLiteral("Desktop")) + QLatin1Char('/');
    environment.programPath = QCoreApplication::applicationFilePath();
    QNetworkAccessManager network;
    // As the script runs it on another port: the options file first, the address after it.
    wrenlift::TfrmMain window(
        &network,
        {QStringLiteral("-OPTIONS:") + examples.filePath(QStringLiteral("demo-update/demo-app.options")),
         QStringLiteral("-STORE:") + store, QStringLiteral("-URL:") + base + QStringLiteral("/demo-app.xml")},
        std::move(environment));
    // The window's quit function does nothing here, so the window cannot end the test application.
    window.setQuitFunction([] {});
    window.show();
    const auto label = [&](const char* name) { return window.findChild<QLabel*>(QLatin1String(name)); };
    // findChild returns null for an unknown name, so a renamed widget crashes the test here rather
    // than failing a check.
    const auto next = [&] { window.findChild<QPushButton*>(QStringLiteral("btnNext"))->click(); };

    // The program name and installed version come from the options file, read when the window is
    // built, before any request.
    QCOMPARE(window.session().globalVars().ProgramName, QStringLiteral("Demo App"));
    QCOMPARE(window.session().globalVars().InstalledVersion, QStringLiteral("1.0"));
    next();
    // The check runs asynchronously; QTRY_VERIFY waits until the page for an available update
    // shows.
    QTRY_VERIFY(label("lblUpdateAvailable")->isVisible());
    QCOMPARE(label("lblProgramVersion")->text(), QStringLiteral("2.0"));
    QCOMPARE(label("lblWebSite")->text(), base + QStringLiteral("/about.html"));
    next();
    // The second Next starts the download; the label shows once it is done.
    QTRY_VERIFY(label("lblExecuteDL")->isVisible());

    // The download lands in the -STORE folder and must match the served file byte for byte.
    QFile downloaded(QDir(store).filePath(QStringLiteral("demo-app-2.0-setup.txt")));
    QFile original(examples.filePath(QStringLiteral("demo-update/demo-app-2.0-setup.txt")));
    QVERIFY(downloaded.open(QIODevice::ReadOnly));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(downloaded.readAll(), original.readAll());

    server.kill();
    // Waiting after kill reaps the server before QProcess is destroyed.
    server.waitForFinished();
}

QTEST_MAIN(TestDemoUpdate)
#include "tst_DemoUpdate.moc"
