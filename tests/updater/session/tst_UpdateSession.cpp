// One update run without any window: the states in their order, the figures announced, the error
// page's message for each way a run fails, and what the ways out leave on disk. Against a server of
// the test's own on 127.0.0.1.
// Covers updater/session/UpdateSession.cpp, and through it the transfers of
// updater/net/InstallerDownload.cpp.
#include "tests/updater/signing/TestSigner.h"
#include "tests/updater/ui/UiTestServer.h"
#include "updater/params/DefaultUpdateEnvironment.h"
#include "updater/session/UpdateSession.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

using namespace wrenlift; // the updater's parameters and PAD reading

using wrenlift::UpdateSession;
using State = UpdateSession::State;

namespace {

QByteArray padFile(const QString& version, const QString& downloadUrl)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<XML_DIZ_INFO><Program_Info><Program_Name>Demo App</Program_Name><Program_Version>%1</Program_Version>
<File_Info><Filename_Versioned>demo-setup.exe</Filename_Versioned><File_Size_K>20</File_Size_K></File_Info>
</Program_Info><Web_Info><Download_URLs><Primary_Download_URL>%2</Primary_Download_URL></Download_URLs>
</Web_Info></XML_DIZ_INFO>
)")
        .arg(version, downloadUrl)
        .toUtf8();
}

// A session with its folders in the test's own directory, and the states it went through.
class Run
{
public:
    // Temporary files go to `tempFolder` inside the test's directory ("" for the directory itself), which
    // is not created here.
    explicit Run(const QStringList& arguments, const QString& tempFolder = {})
    {
        // The Desktop folder is made first because the session stores the downloaded installer in
        // the desktop folder, and store() below returns that same path with its trailing slash.
        QDir(m_dir.path()).mkpath(QStringLiteral("Desktop"));
        // Everything but the desktop is taken from the default environment, so the installed
        // version and the update host come from the real program.
        UpdateEnvironment environment = defaultUpdateEnvironment();
        environment.desktopFolder = m_dir.path() + QStringLiteral("/Desktop/");
        UpdateSession::Platform platform;
        // The temporary folder is the test's directory plus the given name. With "gone/" the
        // folder does not exist, which is how temporaryFolderRefusalSaysWhy makes the temporary
        // PAD file fail.
        platform.tempFolder = m_dir.path() + QLatin1Char('/') + tempFolder;
        // Only the file name is recorded and the second argument is ignored. wholeUpdateInItsOrder
        // expects exactly the one installer path here after a download.
        platform.markDownloaded = [this](const QString& file, const QString&) { m_marked << file; };
        session = std::make_unique<UpdateSession>(&m_network, std::move(environment), std::move(platform));
        // The connection is made before readParameters, so the first state that reading sets
        // (Ready, or Failed when no version is given) is already in `states`.
        QObject::connect(session.get(), &UpdateSession::stateChanged,
                         [this](State state) { states << state; });
        // True only when the parameters give an installed version. parametersWithoutVersionFail
        // expects false for a command line with only -URL:.
        known = session->readParameters(arguments);
    }

    // The path matches environment.desktopFolder exactly, so the setup file is store() +
    // "demo-setup.exe", as in the PAD file.
    QString store() const { return m_dir.path() + QStringLiteral("/Desktop/"); }
    QStringList marked() const { return m_marked; }

    std::unique_ptr<UpdateSession> session;
    QList<State> states;
    bool known = false;

private:
    // Removed with all its contents when the Run is destroyed, so each test starts with an empty
    // Desktop and nothing is left behind.
    QTemporaryDir m_dir;
    QNetworkAccessManager m_network;
    QStringList m_marked;
};

} // namespace

class tst_UpdateSession : public QObject
{
    Q_OBJECT
private slots:
    void wholeUpdateInItsOrder();
    void sameVersionIsCurrent();
    void offeredVersions_data();
    void offeredVersions();
    void failuresEndWithOneMessage_data();
    void failuresEndWithOneMessage();
    void temporaryFolderRefusalSaysWhy();
    void parametersWithoutVersionFail();
    void waysOutWhileFetching_data();
    void waysOutWhileFetching();
    void stepsOutOfTurnAreIgnored();
    void stalledSignatureEndsAtItsDeadline();
};

// Walks one run from reading the parameters through check, download and shutdown, and checks the
// exact list of states the session emitted.
void tst_UpdateSession::wholeUpdateInItsOrder()
{
    UiTestServer server;
    // 20000 bytes of 'x' so the file written to disk can be compared byte for byte with what the
    // server sent.
    const QByteArray installer(20000, 'x');
    server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
    server.answer("/setup.exe", {200, "application/octet-stream", installer});
    Run run({QStringLiteral("-VERSION:1.0"), QStringLiteral("-URL:") + server.address("/pad.xml")});
    QVERIFY(run.known);
    QCOMPARE(run.states, QList<State>{State::Ready});
    QVERIFY(run.session->echo().contains(QStringLiteral("-VERSION:1.0")));

    QSignalSpy checkProgress(run.session.get(), &UpdateSession::checkProgress);
    // startCheck switches to Fetching and makes the temporary PAD file at once, before any reply,
    // so both can be checked on the next lines.
    run.session->startCheck();
    QCOMPARE(run.states.last(), State::Fetching);
    const QString padTemp = run.session->tempPadFile();
    QVERIFY(QFile::exists(padTemp));
    // QTRY_COMPARE runs the event loop until the reply has been read or the default timeout runs
    // out.
    QTRY_COMPARE(run.session->state(), State::UpdateAvailable);
    QVERIFY(!checkProgress.isEmpty());
    // The facts that are update parameters are held there, and only there.
    QCOMPARE(run.session->globalVars().AvailableVersion, QStringLiteral("2.0"));
    QCOMPARE(run.session->globalVars().SetupFileName, QStringLiteral("demo-setup.exe"));
    QCOMPARE(run.session->globalVars().DownloadURL, server.address("/setup.exe"));
    // The PAD object keeps these fields empty, so code that needs the offered version, file name
    // or URL must read them from globalVars().
    QCOMPARE(run.session->pad().programVersion, QString());
    QCOMPARE(run.session->pad().setupFileName, QString());
    QCOMPARE(run.session->pad().downloadUrl, QString());

    QSignalSpy downloadProgress(run.session.get(), &UpdateSession::downloadProgress);
    run.session->startDownload();
    QTRY_COMPARE(run.session->state(), State::DownloadComplete);
    QCOMPARE(run.states, (QList<State>{State::Ready, State::Fetching, State::UpdateAvailable,
                                       State::Downloading, State::DownloadComplete}));
    QVERIFY(!downloadProgress.isEmpty());
    // The first argument of the last downloadProgress signal is 100 once all 20000 bytes have
    // arrived.
    QCOMPARE(downloadProgress.last().at(0).toInt(), 100);
    const QString setupFile = run.store() + QStringLiteral("demo-setup.exe");
    QCOMPARE(run.session->globalVars().SetupFile, setupFile);
    QCOMPARE(run.marked(), QStringList{setupFile});
    QFile file(setupFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), installer);

    // Shutting down removes the temporary PAD file but keeps the installer in the store folder, as
    // the next lines check.
    run.session->shutDown();
    QCOMPARE(run.states.last(), State::Ended);
    QVERIFY(!QFile::exists(padTemp));
    QVERIFY(QFile::exists(setupFile));
}

// With the offered version equal to the installed one the run ends as Current. startDownload is
// then ignored, and the server count of zero requests for /setup.exe proves nothing was fetched.
void tst_UpdateSession::sameVersionIsCurrent()
{
    UiTestServer server;
    server.answer("/pad.xml", {200, "text/xml", padFile("1.0", server.address("/setup.exe"))});
    Run run({QStringLiteral("-VERSION:1.0"), QStringLiteral("-URL:") + server.address("/pad.xml")});
    run.session->startCheck();
    QTRY_COMPARE(run.session->state(), State::Current);
    run.session->startDownload(); // not offered: nothing happens
    QCOMPARE(run.session->state(), State::Current);
    QCOMPARE(server.requests("/setup.exe"), 0);
}

void tst_UpdateSession::offeredVersions_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<State>("outcome");
    // Each row gives the installed and offered versions and the state the check must end in. A
    // pre-release such as "-rc1" or "b1" ranks below its release, so offering it for an installed
    // 2.0 is not an update.
    QTest::newRow("release after its rc") << "2.0-rc1"
                                          << "2.0" << State::UpdateAvailable;
    QTest::newRow("rc is no update of its release") << "2.0"
                                                    << "2.0-rc1" << State::Current;
    QTest::newRow("beta spelled short") << "2.0"
                                        << "2.0b1" << State::Current;
    QTest::newRow("no digits") << "2.0"
                               << "latest" << State::Failed;
    // Digits from other scripts do not count as a version number, even when only one of them is
    // present. U+1D7CE lies outside the BMP, so it is held as a surrogate pair in the QString.
    QTest::newRow("Arabic-Indic digits") << "2.0" << QStringLiteral("\u0663.\u0660") << State::Failed;
    QTest::newRow("one foreign digit") << "2.0" << QStringLiteral("3.\u0660") << State::Failed;
    QTest::newRow("mathematical digit, outside the BMP")
        << "2.0" << QStringLiteral("3.\U0001D7CE") << State::Failed;
}

// The session's answer to the version that the PAD file offers; one without a number never passes.
void tst_UpdateSession::offeredVersions()
{
    QFETCH(QString, installed);
    QFETCH(QString, offered);
    QFETCH(State, outcome);
    UiTestServer server;
    server.answer("/pad.xml", {200, "text/xml", padFile(offered, server.address("/setup.exe"))});
    Run run({QStringLiteral("-VERSION:") + installed, QStringLiteral("-URL:") + server.address("/pad.xml")});
    run.session->startCheck();
    // Waits only until the check leaves Fetching, so any final state, Failed included, is caught
    // and then compared.
    QTRY_VERIFY(run.session->state() != State::Fetching);
    QCOMPARE(run.session->state(), outcome);
    // The refusal text quotes the offered string as it stands, for example "latest".
    if (outcome == State::Failed)
        QCOMPARE(run.session->errorText(),
                 QStringLiteral("The update information offers \"%1\" as the version, which is not a version "
                                "number in the digits 0 to 9, so it is not offered as an update.")
                     .arg(offered));
}

void tst_UpdateSession::failuresEndWithOneMessage_data()
{
    QTest::addColumn<CannedAnswer>("pad");
    QTest::addColumn<CannedAnswer>("installer");
    QTest::addColumn<QString>("message"); // how the message starts

    // A 5000-byte installer that is always served correctly, for rows where only the PAD file
    // fails.
    const CannedAnswer ok{200, "application/octet-stream", QByteArray(5000, 'x')};
    QTest::newRow("PAD file missing")
        << CannedAnswer{404, "text/html", "gone"} << ok << "HTTP error 404 occurred.";
    // An empty expected prefix matches any message. The test still requires the message to be
    // non-empty.
    QTest::newRow("PAD file no PAD") << CannedAnswer{200, "text/xml", "<html/>"} << ok << "";
    // An empty CannedAnswer for the PAD file asks the test to serve a valid PAD file, so that the
    // check passes and only the download fails.
    QTest::newRow("installer missing")
        << CannedAnswer{} << CannedAnswer{404, "text/html", "gone"} << "HTTP error 404 occurred.";
}

void tst_UpdateSession::failuresEndWithOneMessage()
{
    QFETCH(CannedAnswer, pad);
    QFETCH(CannedAnswer, installer);
    QFETCH(QString, message);
    UiTestServer server;
    // Replaces the empty answer with a PAD file offering 2.0 from this server's /setup.exe.
    if (pad.body.isEmpty())
        pad = {200, "text/xml", padFile("2.0", server.address("/setup.exe"))};
    server.answer("/pad.xml", pad);
    server.answer("/setup.exe", installer);
    Run run({QStringLiteral("-VERSION:1.0"), QStringLiteral("-URL:") + server.address("/pad.xml")});
    run.session->startCheck();
    QTRY_VERIFY(run.session->state() != State::Fetching);
    // The download is started only when the check has succeeded, so each row fails at exactly one
    // of the two steps.
    if (run.session->state() == State::UpdateAvailable) {
        run.session->startDownload();
        QTRY_VERIFY(run.session->state() != State::Downloading);
    }
    QCOMPARE(run.session->state(), State::Failed);
    // A failure must be reported once, not once per transfer or error signal.
    QCOMPARE(run.states.count(State::Failed), 1);
    QVERIFY(run.session->hasFailed()); // the program then ends with status 1
    // startsWith("") is always true, so the isEmpty test is what rejects a missing message.
    QVERIFY2(run.session->errorText().startsWith(message) && !run.session->errorText().isEmpty(),
             qPrintable(run.session->errorText()));
}

void tst_UpdateSession::temporaryFolderRefusalSaysWhy()
{
    UiTestServer server;
    server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
    const QString address = server.address("/pad.xml");
    // "gone/" is never created, so writing the temporary PAD file fails before any request is
    // sent. The server count of 0 checks this below.
    Run run({QStringLiteral("-VERSION:1.0"), QStringLiteral("-URL:") + address}, QStringLiteral("gone/"));
    run.session->startCheck();
    QTRY_COMPARE(run.session->state(), State::Failed);
    QCOMPARE(run.states, (QList<State>{State::Ready, State::Fetching, State::Failed}));
#ifdef Q_OS_WIN
    // The system's own words, which end with a full stop there: one full stop, not two.
    const QRegularExpression shape(
        QStringLiteral("^The temporary file for it could not be written: [^\n]*[^.\n]\\.\n\nThe update "
                       "information could not be fetched from %1\\.$")
            .arg(QRegularExpression::escape(QStringLiteral("http://") + address)));
    QVERIFY2(shape.match(run.session->errorText()).hasMatch(), qPrintable(run.session->errorText()));
#else
    QCOMPARE(run.session->errorText(),
             QStringLiteral("The temporary file for it could not be written: %1.\n\nThe update information "
                            "could not be fetched from %2.")
                 .arg(QString::fromLocal8Bit(std::strerror(ENOENT)), QStringLiteral("http://") + address));
#endif
    QCOMPARE(server.requests("/pad.xml"), 0);
    QVERIFY(run.session->tempPadFile().isEmpty());
}

// Without -VERSION: the session is already Failed from readParameters. startCheck then creates no
// temporary file and changes no state.
void tst_UpdateSession::parametersWithoutVersionFail()
{
    Run run({QStringLiteral("-URL:example.org/pad.xml")});
    QVERIFY(!run.known);
    QCOMPARE(run.states, QList<State>{State::Failed});
    QVERIFY(!run.session->errorText().isEmpty());
    run.session->startCheck(); // a failed run starts nothing
    QCOMPARE(run.session->state(), State::Failed);
    QVERIFY(run.session->tempPadFile().isEmpty());
}

void tst_UpdateSession::waysOutWhileFetching_data()
{
    // Each row gives the way out, the whole list of states expected afterwards, and the error text
    // expected. dropTransfers adds no state and leaves the error empty.
    QTest::addColumn<bool>("shutDown"); // through the wizard's buttons, else the window closes
    QTest::addColumn<QList<State>>("states");
    QTest::addColumn<QString>("error");
    // The abort is reported (the window shows it) before the run ends.
    QTest::newRow("shut down reports the abort")
        << true << QList<State>{State::Ready, State::Fetching, State::Failed, State::Ended}
        << "Update was aborted by user.";
    QTest::newRow("dropped transfers report nothing")
        << false << QList<State>{State::Ready, State::Fetching} << "";
}

void tst_UpdateSession::waysOutWhileFetching()
{
    QFETCH(bool, shutDown);
    QFETCH(QList<State>, states);
    QFETCH(QString, error);
    UiTestServer server;
    server.answer("/pad.xml", {200, "text/xml", QByteArray(4000, ' '), true, 100});
    Run run({QStringLiteral("-VERSION:1.0"), QStringLiteral("-URL:") + server.address("/pad.xml")});
    run.session->startCheck();
    // Waits until the server has the request, so the way out is taken while the PAD transfer is
    // still under way and its temporary file exists.
    QTRY_COMPARE(server.requests("/pad.xml"), 1);
    const QString padTemp = run.session->tempPadFile();
    if (shutDown)
        run.session->shutDown();
    else
        run.session->dropTransfers();
    QCOMPARE(run.states, states);
    QCOMPARE(run.session->errorText(), error);
    // Both ways out delete the temporary PAD file.
    QVERIFY(!QFile::exists(padTemp));
    // Even though shutDown passes through Failed, hasFailed stays false, so this ending does not
    // count as a failed run.
    QVERIFY(!run.session->hasFailed()); // the user's own ending is no failure
}

void tst_UpdateSession::stepsOutOfTurnAreIgnored()
{
    // No test server is started. Each call is checked right after it is made, before any reply
    // could arrive.
    Run run({QStringLiteral("-VERSION:1.0"), QStringLiteral("-URL:127.0.0.1:9/pad.xml")});
    run.session->startDownload(); // nothing offered yet
    QCOMPARE(run.states, QList<State>{State::Ready});
    run.session->startCheck();
    run.session->startCheck(); // one check at a time
    QCOMPARE(run.states, (QList<State>{State::Ready, State::Fetching}));
    // Ends the outstanding check so nothing is left running when the Run is destroyed.
    run.session->dropTransfers();
}

// The signature is small: a server that holds it back cannot keep the download page waiting for ever.
void tst_UpdateSession::stalledSignatureEndsAtItsDeadline()
{
    UiTestServer server;
    server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
    server.answer("/setup.exe", {200, "application/octet-stream", QByteArray(5000, 'x')});
    server.answer("/setup.exe.minisig", {200, "application/octet-stream", QByteArray(300, 'a'), true, 10});
    // With -KEY: the session also fetches a signature, from the installer address plus ".minisig",
    // as the expected message shows.
    Run run({QStringLiteral("-VERSION:1.0"), QStringLiteral("-URL:") + server.address("/pad.xml"),
             QStringLiteral("-KEY:") + QString::fromStdString(wrenlift::test::TestSigner().publicKeyLine())});
    run.session->setTransferTimeout(20000);
    run.session->setSlowServerLimits({1000, 1024, 60000});
    run.session->startCheck();
    QTRY_COMPARE(run.session->state(), State::UpdateAvailable);
    run.session->startDownload();
    // The check waits up to 15000 ms. So the failure must come from the slow-server limits set
    // above, not from the 20000 ms transfer timeout.
    QTRY_COMPARE_WITH_TIMEOUT(run.session->state(), State::Failed, 15000); // well before the 20 s timeout
    QVERIFY2(
        run.session->errorText().endsWith(
            QStringLiteral("No signature could be fetched from http://%1. The server 127.0.0.1:%2 sent too "
                           "slowly: the transfer was not complete within 1 seconds.")
                .arg(server.address("/setup.exe.minisig"))
                .arg(server.port())),
        qPrintable(run.session->errorText()));
}

// Runs the tests without a GUI application object. The event loop is still there for the QTRY
// macros and the network replies.
QTEST_GUILESS_MAIN(tst_UpdateSession)
#include "tst_UpdateSession.moc"
