// The whole update on the real window against a server of the test's own: the check, the download,
// the link, every failure message, and what is left on disk whichever way the program ends.
#include "PadReader.h"
#include "UiTestServer.h"
#include "WindowFixture.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

namespace {

// Builds a PAD file offering the given version. The multi-argument arg() fills placeholders by
// number rather than by place, so %3, which comes first in the text, still takes infoUrl. The
// fixed 3/7/2006 date and the 1250 K size are what the update panel is checked against later.
QByteArray padFile(const QString& version, const QString& downloadUrl,
                   const QString& infoUrl = QStringLiteral("http://www.example.org/demo"))
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<XML_DIZ_INFO>
  <Program_Info>
    <Program_Name>Demo App</Program_Name>
    <Program_Version>%1</Program_Version>
    <Program_Release_Month>3</Program_Release_Month>
    <Program_Release_Day>7</Program_Release_Day>
    <Program_Release_Year>2006</Program_Release_Year>
    <File_Info>
      <Filename_Versioned>demo-setup.exe</Filename_Versioned>
      <File_Size_K>1250</File_Size_K>
    </File_Info>
  </Program_Info>
  <Web_Info>
    <Application_URLs><Application_Info_URL>%3</Application_Info_URL></Application_URLs>
    <Download_URLs><Primary_Download_URL>%2</Primary_Download_URL></Download_URLs>
  </Web_Info>
</XML_DIZ_INFO>
)")
        .arg(version, downloadUrl, infoUrl)
        .toUtf8();
}

// Makes a 20000-byte installer: "MZ", then char(i * 7) for each index until the size is reached.
// Because it is the same on every call, a download can be compared byte for byte with a fresh
// copy. At 20000 / 1024 = 19.53 it appears as "19.5KB" in the progress text.
QByteArray installerBytes()
{
    QByteArray bytes("MZ");
    for (int i = 0; bytes.size() < 20000; ++i)
        bytes += char(i * 7);
    return bytes;
}

} // namespace

// Drives the real window through WindowFixture against a UiTestServer set up per test, and checks
// the pages, the texts, the quit count and the files left behind.
class TestFrmMainFlow : public QObject
{
    Q_OBJECT

public slots:
    // Stands in for the desktop's default handler.
    void openUrl(const QUrl& url) { m_opened << url; }

private:
    // URLs that reached openUrl through the QDesktopServices handlers a test installs. They are
    // compared whole, so each test needs it empty at its start.
    QList<QUrl> m_opened;

    // The command line for an update check: the installed version (1.0 by default, older than the
    // 2.0 most PAD files offer), the PAD address on the test server and the folder downloads go
    // to.
    static QStringList arguments(const UiTestServer& server, const QString& store,
                                 const QString& version = "1.0")
    {
        return {"-VERSION:" + version, "-URL:" + server.address("/pad.xml"), "-STORE:" + store};
    }

    // From the welcome page to the download page, the PAD file offering 2.0 against an installed 1.0.
    static void reachDownload(WindowFixture& f)
    {
        f.press("btnNext");
        // The check runs asynchronously, so the test polls until its result label shows before
        // pressing Next again.
        QTRY_VERIFY(f.child<QLabel>("lblUpdateAvailable")->isVisible());
        f.press("btnNext");
        QCOMPARE(f.activePage(), QStringLiteral("wzDownload"));
    }

private slots:
    // Qt Test runs init before every test function and every data row, so one test's recorded URLs
    // cannot leak into another's comparison.
    void init() { m_opened.clear(); }

    void updateIsFoundDownloadedAndOpened()
    {
        UiTestServer server;
        // An upper-case plain-http scheme is dropped before the request and still shown as given.
        const QString setupUrl = "HTTP://" + server.address("/setup.exe");
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", setupUrl)});
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes()});
        QTemporaryDir store;

        // The store is a QTemporaryDir, so every file the window leaves there disappears when the
        // test ends.
        WindowFixture f(arguments(server, store.path()));
        f.press("btnNext");
        QCOMPARE(f.activePage(), QStringLiteral("wzRetrieve"));
        QCOMPARE(f.buttons(), QStringLiteral("[Back] [Next] [Finish] Cancel"));
        // The temporary PAD file must be in the fixture's folder, with a name of exactly eight
        // upper-case letters followed by ".XML".
        const QString padTemp = f.window().tempPadFile();
        QCOMPARE(QFileInfo(padTemp).absolutePath(), QDir(f.folder()).absolutePath());
        QVERIFY2(QRegularExpression("^[A-Z]{8}\\.XML$").match(QFileInfo(padTemp).fileName()).hasMatch(),
                 qPrintable(padTemp));

        // Everything from here on depends on the check having finished, so the test waits for the
        // "available" label first.
        QTRY_VERIFY(f.child<QLabel>("lblUpdateAvailable")->isVisible());
        // The request to the server must carry "Wrenlift" as its User-Agent.
        QCOMPARE(server.lastUserAgent(), QByteArray("Wrenlift"));
        QCOMPARE(f.child<QProgressBar>("pbXML")->value(), 100);
        QVERIFY(f.child<QWidget>("pnlUpdateInfo")->isVisible());
        QVERIFY(f.child<QWidget>("ImageReady")->isVisible());
        QVERIFY(!f.child<QWidget>("lblAleadyUpdated")->isVisible());
        // The "available" and "already updated" labels share one place, so only one of them can be
        // seen at a time.
        QCOMPARE(f.child<QLabel>("lblUpdateAvailable")->y(), f.child<QLabel>("lblAleadyUpdated")->y());
        QCOMPARE(f.text("lblUpdateAvailable"),
                 QStringLiteral("An updated version is available. Click next to start download."));
        QCOMPARE(f.text("lblProgramName"), QStringLiteral("Demo App"));
        QCOMPARE(f.text("lblProgramVersion"), QStringLiteral("2.0"));
        // Month 3, day 7 and year 2006 from the PAD file, shown in the system locale's short date
        // format.
        QCOMPARE(f.text("lblReleaseDate"),
                 QLocale::system().toString(QDate(2006, 3, 7), QLocale::ShortFormat));
        QCOMPARE(f.text("lblFileName"), QStringLiteral("demo-setup.exe"));
        // File_Size_K is shown as given, with "KB" appended and no space between them.
        QCOMPARE(f.text("lblFileSize"), QStringLiteral("1250KB"));
        QCOMPARE(f.text("lblWebSite"), QStringLiteral("http://www.example.org/demo"));
        QCOMPARE(f.buttons(), QStringLiteral("Next Cancel"));

        f.press("btnNext");
        QCOMPARE(f.activePage(), QStringLiteral("wzDownload"));
        QCOMPARE(f.buttons(), QStringLiteral("Cancel"));
        // The download page shows the address as the PAD file wrote it, upper-case scheme
        // included.
        QCOMPARE(f.text("lblDownloadURL"), setupUrl);
        QCOMPARE(f.text("lblFileNameDL"), QStringLiteral("demo-setup.exe"));
        QCOMPARE(f.text("lblAvailableVersionDL"), QStringLiteral("2.0"));

        // The link label appears only once the download is complete.
        QTRY_VERIFY(f.child<QLabel>("lblExecuteDL")->isVisible());
        const QString setupFile = store.path() + QStringLiteral("/demo-setup.exe");
        QCOMPARE(f.text("lblExecuteDL"), setupFile);
        QVERIFY(f.child<QLabel>("lblCompleteDL")->isVisible());
        QCOMPARE(f.buttons(), QStringLiteral("Finish"));
        QCOMPARE(f.child<QProgressBar>("pbDownload")->value(), 100);
        // Both the received and the total size come to 20000 bytes, i.e. 19.53 KB, printed as
        // 19.5KB. The speed has two decimals, and the time remaining is in hh:mm:ss form.
        QVERIFY2(QRegularExpression(R"(^19\.5KB of 19\.5KB at \d+\.\d\dKB/s \(\d\d:\d\d:\d\d remaining\)$)")
                     .match(f.text("lblProgressDL"))
                     .hasMatch(),
                 qPrintable(f.text("lblProgressDL")));
        QFile setup(setupFile);
        QVERIFY(setup.open(QIODevice::ReadOnly));
        QCOMPARE(setup.readAll(), installerBytes());
        // The partial file carries a ".wl!" suffix; once the download is complete only the renamed
        // installer may remain.
        QVERIFY(!QFile::exists(setupFile + QStringLiteral(".wl!")));
        // The temporary PAD file is still present until the program ends.
        QVERIFY(QFile::exists(padTemp));

        // File URLs are routed to openUrl so that the click only records the URL and launches
        // nothing. The handler is removed straight after, before any check can fail and leave it
        // in place.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
        QTest::mouseClick(f.child<QLabel>("lblExecuteDL"), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(setupFile)});
        QVERIFY(
            !(QFileInfo(setupFile).permissions() & QFileDevice::ExeUser)); // opened, never made executable
        // Opening the installer ends the program exactly once. The PAD file is deleted on the way
        // out, while the installer stays.
        QCOMPARE(f.quits(), 1);
        QVERIFY(!QFile::exists(padTemp));
        QVERIFY(QFile::exists(setupFile));
    }

    // Versions are compared part by part as numbers: "1.10" is newer than "1.9" because 10 > 9,
    // although "1.10" would sort before "1.9" as text.
    void versionsCompareRunByRun()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("1.10", "http://example.invalid/x.exe")});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path(), "1.9"));
        // Key presses go to the active window, so the test waits for the window to become active
        // before pressing Return.
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        QTest::keyClick(&f.window(), Qt::Key_Return); // Next is the welcome page's default button
        QTRY_VERIFY(f.child<QLabel>("lblUpdateAvailable")->isVisible());
        QVERIFY(!f.child<QLabel>("lblAleadyUpdated")->isVisible());
    }

    // An equal version shows the "already updated" label with only Finish available. Pressing
    // Finish quits once and removes the temporary PAD file.
    void sameVersionIsCurrent()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("1.10", "http://example.invalid/x.exe")});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path(), "1.10"));
        f.press("btnNext");
        QTRY_VERIFY(f.child<QLabel>("lblAleadyUpdated")->isVisible());
        QVERIFY(!f.child<QLabel>("lblUpdateAvailable")->isVisible());
        QVERIFY(f.child<QWidget>("ImageReady")->isVisible());
        QCOMPARE(f.buttons(), QStringLiteral("Finish"));
        const QString padTemp = f.window().tempPadFile();
        QVERIFY(QFile::exists(padTemp));
        f.press("btnFinish");
        QCOMPARE(f.quits(), 1);
        QVERIFY(!QFile::exists(padTemp));
    }

    // The web site link may hand only http and https addresses to the desktop; file and other
    // schemes are never opened.
    void webSiteOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("infoUrl");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << "http://www.example.org/demo" << true;
        QTest::newRow("https") << "https://www.example.org/demo" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("other scheme") << "smb://host/share/setup.exe" << false;
    }
    // Handlers are installed for all four schemes, so any attempt to open the address is recorded.
    // The row decides whether the one expected URL, or nothing at all, should be recorded.
    void webSiteOpensOnlyWebAddresses()
    {
        QFETCH(QString, infoUrl);
        QFETCH(bool, opened);
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("1.0", "http://example.invalid/x.exe", infoUrl)});
        // No -STORE argument is given, since this test never downloads anything.
        WindowFixture f({"-VERSION:1.0", "-URL:" + server.address("/pad.xml")});
        f.press("btnNext");
        QTRY_VERIFY(f.child<QWidget>("pnlUpdateInfo")->isVisible());
        QCOMPARE(f.text("lblWebSite"), infoUrl);
        for (const char* scheme : {"http", "https", "file", "smb"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "openUrl");
        QTest::mouseClick(f.child<QLabel>("lblWebSite"), Qt::LeftButton);
        for (const char* scheme : {"http", "https", "file", "smb"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        QCOMPARE(m_opened, opened ? QList<QUrl>{QUrl(infoUrl)} : QList<QUrl>{});
        // Following the web site link, or being refused, does not end the program.
        QCOMPARE(f.quits(), 0);
    }

    // Each row gives the server's answer for the PAD address, whether to aim the check at a
    // different port instead, and the exact error text expected. An empty text means any specific
    // reader message is acceptable.
    void checkFailures_data()
    {
        QTest::addColumn<CannedAnswer>("pad");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("message");
        QTest::newRow("404") << CannedAnswer{404, "text/html", "gone"} << false << "HTTP error 404 occurred.";
        QTest::newRow("unreachable") << CannedAnswer{} << true << "The host is unreachable.";
        // The server sends only 40 bytes of a valid PAD file before the connection ends.
        QTest::newRow("dropped") << CannedAnswer{200, "text/xml", padFile("2.0", "x"), true, 40, true}
                                 << false << "Connection to host was lost.";
        // Announced far too long and then stalled: refused at once rather than awaited.
        QTest::newRow("too large") << CannedAnswer{200,  "text/xml", QByteArray(maxPadFileBytes + 1, ' '),
                                                   true, 10,         false}
                                   << false << "The update information file is too large to be a PAD file.";
        QTest::newRow("not a PAD file") << CannedAnswer{200, "text/plain", "just text"} << false << QString();
    }
    void checkFailures()
    {
        QFETCH(CannedAnswer, pad);
        QFETCH(bool, unreachable);
        QFETCH(QString, message);
        UiTestServer server;
        server.answer("/pad.xml", pad);
        QStringList args{"-VERSION:1.0", "-URL:" + server.address("/pad.xml")};
        if (unreachable) {
            // A local QTcpServer holds the port, but no code here ever answers a request made to
            // it. The URL is rewritten to that port, bypassing the canned server.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            args[1] = QStringLiteral("-URL:127.0.0.1:%1/pad.xml").arg(closed.serverPort());
        }
        WindowFixture f(args);
        f.press("btnNext");
        QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
        QCOMPARE(f.buttons(), QStringLiteral("Finish"));
        if (message.isEmpty()) { // the PAD reader's own words
            QVERIFY(!f.text("lblUpdateError").isEmpty());
            QVERIFY(f.text("lblUpdateError") != QStringLiteral("An unknown error occurred."));
        } else {
            QCOMPARE(f.text("lblUpdateError"), message);
        }
        // A failure must never leave the update panel visible.
        QVERIFY(f.child<QWidget>("pnlUpdateInfo")->isHidden());
        const QString padTemp = f.window().tempPadFile();
        f.press("btnFinish");
        QCOMPARE(f.quits(), 1);
        // Either no temporary PAD file was ever named, or the one that was has been deleted by the
        // time the program quits.
        QVERIFY(padTemp.isEmpty() || !QFile::exists(padTemp));
    }

    // A download is treated as a web page either because of its content type, even when the body
    // is the real installer, or because of a body that looks like HTML. Such a body may begin with
    // whitespace, a comment, an XML declaration and doctype, or a BOM followed by a head with no
    // html element.
    void webPageInsteadOfInstaller_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("html content type") << QByteArray("text/html; charset=utf-8") << installerBytes();
        QTest::newRow("html body") << QByteArray("application/octet-stream")
                                   << QByteArray(
                                          " \r\n<!DOCTYPE HTML><html><body>Download here</body></html>");
        QTest::newRow("html after a comment")
            << QByteArray("application/octet-stream")
            << QByteArray("<!-- generated -->\n<html><body>Download here</body></html>");
        QTest::newRow("xhtml after its declaration")
            << QByteArray("application/octet-stream")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0//EN\">"
                          "<html></html>");
        QTest::newRow("html without html element")
            << QByteArray("binary/octet-stream")
            << QByteArray("\xEF\xBB\xBF<head><title>Mirror</title></head>");
    }
    // The download page turns into the error page with a message mentioning a web page. No file at
    // all (neither installer nor partial) may be left in the store.
    void webPageInsteadOfInstaller()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        UiTestServer server;
        server.answer("/pad.xml",
                      {200, "text/xml", padFile("2.0", "http://" + server.address("/setup.exe"))});
        server.answer("/setup.exe", {200, contentType, body});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path()));
        reachDownload(f);
        QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
        QVERIFY2(f.text("lblUpdateError").contains(QStringLiteral("web page")),
                 qPrintable(f.text("lblUpdateError")));
        QCOMPARE(f.buttons(), QStringLiteral("Finish"));
        QCOMPARE(QDir(store.path()).entryList(QDir::Files), QStringList());
    }

    void renameFailureIsReported()
    {
        UiTestServer server;
        // The download address has no scheme here, unlike the PAD address.
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes()});
        QTemporaryDir store;
        // A folder where the installer should land cannot be deleted by the start nor replaced by the rename.
        QVERIFY(QDir(store.path()).mkpath(QStringLiteral("demo-setup.exe/inside")));
        WindowFixture f(arguments(server, store.path()));
        reachDownload(f);
        QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
        // The message must name the full path the installer could not be placed at.
        QVERIFY2(f.text("lblUpdateError").contains(store.path() + QStringLiteral("/demo-setup.exe")),
                 qPrintable(f.text("lblUpdateError")));
        // When the rename fails, no link to the installer is offered.
        QVERIFY(f.child<QLabel>("lblExecuteDL")->isHidden());
    }

    // Without a length in the reply, the progress bar stays at 0. The text then shows only the
    // amount received and the speed, with neither a total nor a time remaining.
    void downloadWithoutLength()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes(), false});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path()));
        reachDownload(f);
        QTRY_VERIFY(f.child<QLabel>("lblExecuteDL")->isVisible());
        QCOMPARE(f.child<QProgressBar>("pbDownload")->value(), 0);
        QVERIFY2(QRegularExpression(R"(^19\.5KB received at \d+\.\d\dKB/s$)")
                     .match(f.text("lblProgressDL"))
                     .hasMatch(),
                 qPrintable(f.text("lblProgressDL")));
    }

    void cancelWhileFetching()
    {
        UiTestServer server;
        // The server sends 100 bytes of the PAD file and then sends nothing more.
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", "x"), true, 100});
        WindowFixture f({"-VERSION:1.0", "-URL:" + server.address("/pad.xml")});
        f.press("btnNext");
        const QString padTemp = f.window().tempPadFile();
        // Waiting until those 100 bytes are on disk ensures that the cancel arrives mid-transfer.
        QTRY_COMPARE(QFileInfo(padTemp).size(), 100);
        QCOMPARE(f.buttons(), QStringLiteral("[Back] [Next] [Finish] Cancel"));
        // Escape acts as Cancel while the check runs: the error page shows, the program quits once
        // and the partial PAD file is deleted.
        QTest::keyClick(&f.window(), Qt::Key_Escape);
        QCOMPARE(f.activePage(), QStringLiteral("wzError"));
        QCOMPARE(f.text("lblUpdateError"), QStringLiteral("Update was aborted by user."));
        QCOMPARE(f.quits(), 1);
        QVERIFY(!QFile::exists(padTemp));
    }

    void cancelWhileDownloadingKeepsThePartialFile()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        // Only 5000 of the 20000 installer bytes are sent, which is 25% on the progress bar and
        // 4.88 KB (shown as "4.9KB") in the text.
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes(), true, 5000});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path()));
        reachDownload(f);
        const QString padTemp = f.window().tempPadFile();
        QVERIFY(QFile::exists(padTemp));
        const QString partial = store.path() + QStringLiteral("/demo-setup.exe.wl!");
        // The partial file keeps the ".wl!" suffix while the download is still incomplete.
        QTRY_COMPARE(QFileInfo(partial).size(), 5000);
        QTRY_COMPARE(f.child<QProgressBar>("pbDownload")->value(), 25);
        QVERIFY2(f.text("lblProgressDL").startsWith(QStringLiteral("4.9KB of 19.5KB at ")),
                 qPrintable(f.text("lblProgressDL")));
        f.press("btnCancel");
        QCOMPARE(f.activePage(), QStringLiteral("wzError"));
        QCOMPARE(f.text("lblUpdateError"), QStringLiteral("Update was aborted by user."));
        QCOMPARE(f.quits(), 1);
        // After a cancelled download the partial installer stays on disk; only the temporary PAD
        // file is deleted.
        QVERIFY(QFile::exists(partial));
        QVERIFY(!QFile::exists(padTemp));
    }

    // Closing the window from its title bar deletes the temporary PAD file, but unlike Cancel or
    // Finish it does not add to the fixture's quit count.
    void closingFromTheTitleBarRemovesOnlyThePadFile()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", "x"), true, 100});
        WindowFixture f({"-VERSION:1.0", "-URL:" + server.address("/pad.xml")});
        f.press("btnNext");
        const QString padTemp = f.window().tempPadFile();
        QTRY_COMPARE(QFileInfo(padTemp).size(), 100);
        f.closeFromTitleBar();
        QVERIFY(!QFile::exists(padTemp));
        QCOMPARE(f.quits(), 0);
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn, calling init before each
// one.
QTEST_MAIN(TestFrmMainFlow)
#include "test_frmmain_flow.moc"
