// The whole update on the real window against a server of the test's own: the check, the download,
// the link, every failure message, and what is left on disk whichever way the program ends.
// Covers updater/ui/FMain.cpp and its pages end to end, TransferActivity.cpp and LinkLabel.cpp, with
// updater/session/UpdateSession.cpp behind them.
#include "common/ElidedLabel.h"
#include "tests/updater/ui/UiTestServer.h"
#include "tests/updater/ui/WindowFixture.h"
#include "updater/net/HttpProgress.h"
#include "updater/net/InstallerDownload.h"
#include "updater/params/PadReader.h"
#include "updater/ui/FMainLayout.h"
#include "updater/ui/WizardControl.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <optional>

#ifdef Q_OS_LINUX
#include "tests/support/ScopedMount.h"
#endif

using namespace wrenlift; // the updater's parameters and PAD reading

namespace {

// Builds a minimal PAD document whose version, primary download address, info address and extra
// download entries are filled in through %1 to %4. The multi-argument arg call fills them by
// number in a single pass, so %3 may come before %2 in the text, and a percent sign inside a
// supplied address is not read as another placeholder. Every other field is fixed, and later tests
// compare the window against those values.
QByteArray padFile(const QString& version, const QString& downloadUrl,
                   const QString& infoUrl = QStringLiteral("http://www.example.org/demo"),
                   const QString& moreDownloadUrls = QString())
{
    // The fixed fields are what the window tests expect to see. A release of month 3, day 7, year
    // 2006 is shown as that date in the system locale's short format. File_Size_K 1250 is shown as
    // "1250KB" and is the size bound used when an installer arrives without a length. Tests that
    // rename the file do so by replacing "demo-setup.exe" in the returned bytes.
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
    <Download_URLs><Primary_Download_URL>%2</Primary_Download_URL>%4</Download_URLs>
  </Web_Info>
</XML_DIZ_INFO>
)")
        .arg(version, downloadUrl, infoUrl, moreDownloadUrls)
        .toUtf8();
}

QByteArray installerBytes()
{
    // Begins with two fixed bytes. The pattern is then appended until the size reaches 20000, so
    // the test's figures are 20000 / 1024 = 19.53, shown as "19.5KB", and a part of 5000 bytes is
    // 25 % of the whole.
    QByteArray bytes("MZ");
    // The loop checks the size, not i, so the result has exactly 20000 bytes. char(i * 7) wraps
    // past 255, which makes the bytes repeat with a period of 256.
    for (int i = 0; bytes.size() < 20000; ++i)
        bytes += char(i * 7);
    return bytes;
}

// Reads a whole file for comparison. On a failed open it returns a marker instead of an empty
// array, so a missing file never matches an expected empty or short content by accident.
QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes a fixture file in full. Because the checks sit inside a void helper, a failure there is
// recorded and returns from the helper only, not from the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Lists only regular files, hidden and system ones included, so partial ".wl!", ".resume" and
// ".lock" files left in the store show up. Sorting by name gives a fixed order for direct list
// comparisons: under a plain comparison "demo-setup (1).exe" comes before "demo-setup.exe" because
// a space sorts before a dot.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Content that cannot be mistaken for installerBytes(). Tests use it to check that a file
// belonging to the user is never overwritten or deleted.
const QByteArray userFile = "the user's own file, not an installer";

} // namespace

// Drives the real window through a WindowFixture against a UiTestServer that each test sets up
// with canned answers, then checks the pages, the labels, the buttons and the files left on disk.
class tst_FMainFlow : public QObject
{
    Q_OBJECT

public slots:
    // Stands in for the desktop's default handler.
    void openUrl(const QUrl& url) { m_opened << url; }

private:
    // Collects every URL that QDesktopServices hands to openUrl while a handler is installed. It
    // is cleared before each test function and each data row.
    QList<QUrl> m_opened;

    // Builds the command line for the updater. Index 1 is always the "-URL:" entry, which the
    // tests that need an unreachable or silent server replace. The server address carries no
    // scheme, and the updater is expected to fetch it over http.
    static QStringList arguments(const UiTestServer& server, const QString& store,
                                 const QString& version = "1.0")
    {
        return {"-VERSION:" + version, "-URL:" + server.address("/pad.xml"), "-STORE:" + store};
    }

    // From the welcome page to the download page, the PAD file offering 2.0 against an installed 1.0.
    static void reachDownload(WindowFixture& f)
    {
        // The first Next starts the check. The QTRY waits for the PAD answer to arrive and be
        // judged before the second Next, because Next only leads to the download page once an
        // update has been found.
        f.press("btnNext");
        QTRY_VERIFY(f.child<QLabel>("lblUpdateAvailable")->isVisible());
        f.press("btnNext");
        QCOMPARE(f.activePage(), QStringLiteral("wzDownload"));
    }

private slots:
    // QtTest calls init before each test function and before each data row, so an earlier test's
    // link clicks never count in a later comparison.
    void init() { m_opened.clear(); }

    void updateIsFoundDownloadedAndOpened()
    {
        UiTestServer server;
        // An upper-case plain-http scheme is fetched as http and shown as given.
        const QString setupUrl = "HTTP://" + server.address("/setup.exe");
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", setupUrl)});
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes()});
        QTemporaryDir store;

        WindowFixture f(arguments(server, store.path()));
        f.press("btnNext");
        QCOMPARE(f.activePage(), QStringLiteral("wzRetrieve"));
        QCOMPARE(f.buttons(), QStringLiteral("[Back] [Next] [Finish] Cancel"));
        // The temporary PAD file must sit in the fixture's folder and be named with eight
        // upper-case letters and ".XML". The test keeps the path so it can check later that Finish
        // or the link removes it.
        const QString padTemp = f.session().tempPadFile();
        QCOMPARE(QFileInfo(padTemp).absolutePath(), QDir(f.folder()).absolutePath());
        QVERIFY2(QRegularExpression("^[A-Z]{8}\\.XML$").match(QFileInfo(padTemp).fileName()).hasMatch(),
                 qPrintable(padTemp));

        QTRY_VERIFY(f.child<QLabel>("lblUpdateAvailable")->isVisible());
        // The request for the PAD file must carry the expected User-Agent value.
        QCOMPARE(server.lastUserAgent(), QByteArray("Wrenlift"));
        QCOMPARE(f.child<QProgressBar>("pbXML")->value(), 100);
        QVERIFY(f.child<QWidget>("pnlUpdateInfo")->isVisible());
        QVERIFY(f.child<QWidget>("ImageReady")->isVisible());
        QVERIFY(!f.child<QWidget>("lblAleadyUpdated")->isVisible());
        // The "available" and "already updated" messages share one position, so whichever of the
        // two is shown sits in the same place.
        QCOMPARE(f.child<QLabel>("lblUpdateAvailable")->y(), f.child<QLabel>("lblAleadyUpdated")->y());
        QCOMPARE(f.text("lblUpdateAvailable"),
                 QStringLiteral("An updated version is available. Click next to start download."));
        QCOMPARE(f.text("lblProgramName"), QStringLiteral("Demo App"));
        QCOMPARE(f.text("lblProgramVersion"), QStringLiteral("2.0"));
        QCOMPARE(f.text("lblReleaseDate"),
                 QLocale::system().toString(QDate(2006, 3, 7), QLocale::ShortFormat));
        QCOMPARE(f.text("lblFileName"), QStringLiteral("demo-setup.exe"));
        QCOMPARE(f.text("lblFileSize"), QStringLiteral("1250KB"));
        QCOMPARE(f.text("lblWebSite"), QStringLiteral("http://www.example.org/demo"));
        QCOMPARE(f.buttons(), QStringLiteral("Next Cancel"));
        // The check is over, and the page says so.
        QCOMPARE(f.text("lnlXMLProgress"),
                 QStringLiteral("Update information received from 127.0.0.1:%1.").arg(server.port()));
        QCOMPARE(f.child<QProgressBar>("pbXML")->maximum(), 100);
        QCOMPARE(f.child<WizardPage>("wzRetrieve")->subtitle(),
                 QStringLiteral("Wrenlift has checked for an updated version."));

        f.press("btnNext");
        QCOMPARE(f.activePage(), QStringLiteral("wzDownload"));
        // While the download runs, Cancel is the only button shown.
        QCOMPARE(f.buttons(), QStringLiteral("Cancel"));
        QCOMPARE(f.text("lblDownloadURL"), setupUrl);
        QCOMPARE(f.text("lblFileNameDL"), QStringLiteral("demo-setup.exe"));
        QCOMPARE(f.text("lblAvailableVersionDL"), QStringLiteral("2.0"));

        // lblExecuteDL only becomes visible once the download has finished, so the QTRY here also
        // waits for the whole transfer to complete.
        QTRY_VERIFY(f.child<QLabel>("lblExecuteDL")->isVisible());
        const QString setupFile = store.path() + QStringLiteral("/demo-setup.exe");
        QCOMPARE(f.text("lblExecuteDL"), setupFile);
        QVERIFY(f.child<QLabel>("lblCompleteDL")->isVisible());
        QCOMPARE(f.buttons(), QStringLiteral("Finish"));
        QCOMPARE(f.child<QProgressBar>("pbDownload")->value(), 100);
        // Nothing is left to cancel: the header says what is left to do.
        QCOMPARE(f.child<WizardPage>("wzDownload")->subtitle(),
                 QStringLiteral("Wrenlift has downloaded the update. Run it with the link below, or click "
                                "finish to exit."));
        // 20000 bytes show as "19.5KB" on both sides. The rate and the time left vary from run to
        // run, so only their format is checked.
        QVERIFY2(QRegularExpression(R"(^19\.5KB of 19\.5KB at \d+\.\d\dKB/s \(\d\d:\d\d:\d\d remaining\)$)")
                     .match(f.text("lblProgressDL"))
                     .hasMatch(),
                 qPrintable(f.text("lblProgressDL")));
        QFile setup(setupFile);
        QVERIFY(setup.open(QIODevice::ReadOnly));
        QCOMPARE(setup.readAll(), installerBytes());
        // Once the file is complete, the partial ".wl!" file must be gone, because the download
        // was renamed to its final name. The temporary PAD file is still there until the wizard
        // quits.
        QVERIFY(!QFile::exists(setupFile + QStringLiteral(".wl!")));
        QVERIFY(QFile::exists(padTemp));

        // setUrlHandler calls the slot by name, which is why openUrl is a public slot. The handler
        // is removed right after the click so that no other test opens a real file.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
        QTest::mouseClick(f.child<QLabel>("lblExecuteDL"), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(setupFile)});
        QVERIFY(
            !(QFileInfo(setupFile).permissions() & QFileDevice::ExeUser)); // opened, never made executable
        // Following the installer link ends the wizard once. That quit removes the temporary PAD
        // file but leaves the downloaded installer in the store.
        QCOMPARE(f.quits(), 1);
        QVERIFY(!QFile::exists(padTemp));
        QVERIFY(QFile::exists(setupFile));
    }

    // "1.10" against an installed "1.9" must count as newer, because the digit runs are compared
    // as numbers (10 > 9). A plain text comparison would rank "1.10" below "1.9".
    void versionsCompareRunByRun()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("1.10", "http://example.invalid/x.exe")});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path(), "1.9"));
        // Key events only reach the default button once the window is active, so the test waits
        // for activation before pressing Return.
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        QTest::keyClick(&f.window(), Qt::Key_Return); // Next is the welcome page's default button
        QTRY_VERIFY(f.child<QLabel>("lblUpdateAvailable")->isVisible());
        QVERIFY(!f.child<QLabel>("lblAleadyUpdated")->isVisible());
    }

    // Equal versions lead to the "already updated" message. Finish is then the only button, and it
    // removes the temporary PAD file on its way out.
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
        const QString padTemp = f.session().tempPadFile();
        QVERIFY(QFile::exists(padTemp));
        f.press("btnFinish");
        QCOMPARE(f.quits(), 1);
        QVERIFY(!QFile::exists(padTemp));
    }

    // Only http and https info addresses may be handed to the desktop. A file or smb address must
    // be shown but never opened.
    void webSiteOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("infoUrl");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << "http://www.example.org/demo" << true;
        QTest::newRow("https") << "https://www.example.org/demo" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("other scheme") << "smb://host/share/setup.exe" << false;
    }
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
        // Handlers are installed for all four schemes, so any attempt to open an address is
        // recorded, including one that should have been refused.
        for (const char* scheme : {"http", "https", "file", "smb"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "openUrl");
        QTest::mouseClick(f.child<QLabel>("lblWebSite"), Qt::LeftButton);
        // From the keyboard as well: the link takes the focus and follows Space.
        f.child<QLabel>("lblWebSite")->setFocus();
        QVERIFY(f.child<QLabel>("lblWebSite")->hasFocus());
        QTest::keyClick(f.child<QLabel>("lblWebSite"), Qt::Key_Space);
        for (const char* scheme : {"http", "https", "file", "smb"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        // An allowed address is opened twice, once for the click and once for Space. A refused one
        // is never opened, and following the website link never ends the wizard.
        const QList<QUrl> expected = opened ? QList<QUrl>(2, QUrl(infoUrl)) : QList<QUrl>();
        QCOMPARE(m_opened, expected);
        QCOMPARE(f.quits(), 0);
    }

    // Each row gives the PAD answer and the expected first paragraph of the error text. In the
    // rows shown, the positional fields of CannedAnswer go: status, content type, body, whether
    // the length is announced, how many bytes are sent before stopping, and whether the connection
    // is then dropped.
    void checkFailures_data()
    {
        QTest::addColumn<CannedAnswer>("pad");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("message");
        QTest::newRow("404") << CannedAnswer{404, "text/html", "gone"} << false << "HTTP error 404 occurred.";
        // The message keeps %1 for the port of a listener that exists only inside the test, so the
        // port is filled in there.
        QTest::newRow("unreachable") << CannedAnswer{} << true
                                     << "The server 127.0.0.1:%1 refused the connection.";
        // Announces the whole PAD file, sends only 40 bytes and then drops the connection.
        QTest::newRow("dropped") << CannedAnswer{200, "text/xml", padFile("2.0", "x"), true, 40, true}
                                 << false << "Connection to host was lost.";
        // Announced far too long and then stalled: refused at once rather than awaited.
        QTest::newRow("too large") << CannedAnswer{200,  "text/xml", QByteArray(maxPadFileBytes + 1, ' '),
                                                   true, 10,         false}
                                   << false << "The update information file is too large to be a PAD file.";
        // An empty message means the PAD reader's own words are checked instead of a fixed text.
        QTest::newRow("not a PAD file") << CannedAnswer{200, "text/plain", "just text"} << false << QString();
        QTest::newRow("a web page")
            << CannedAnswer{200, "text/html", "<!DOCTYPE html>\n<html><body><p>Moved<br></body></html>"}
            << false
            << "The address http://%1 leads to a web page, not to update information (a PAD file). The "
               "publisher may have moved the update information; a newer version of the program may know "
               "where it is now.";
    }
    void checkFailures()
    {
        QFETCH(CannedAnswer, pad);
        QFETCH(bool, unreachable);
        QFETCH(QString, message);
        UiTestServer server;
        server.answer("/pad.xml", pad);
        QStringList args{"-VERSION:1.0", "-URL:" + server.address("/pad.xml")};
        // The listener is declared inside the if block, so it is destroyed when the block ends.
        // Its port, which was known to be free, then refuses the connection, and that gives the
        // "refused" row its message.
        if (unreachable) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            args[1] = QStringLiteral("-URL:127.0.0.1:%1/pad.xml").arg(closed.serverPort());
            message = message.arg(closed.serverPort());
        }
        WindowFixture f(args);
        f.press("btnNext");
        QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
        QCOMPARE(f.buttons(), QStringLiteral("Finish"));
        const QString shown = f.text("lblUpdateError");
        if (message.isEmpty()) { // the PAD reader's own words, each sentence ending once, and where from
            QVERIFY(!shown.isEmpty());
            QVERIFY(shown != QStringLiteral("An unknown error occurred."));
            QVERIFY2(!shown.contains(QStringLiteral(".).")), qPrintable(shown));
            QCOMPARE(shown.section(QStringLiteral("\n\n"), 1),
                     QStringLiteral("The update information came from http://%1.").arg(args[1].mid(5)));
        } else {
            // The classic message first, then which file failed and where.
            QCOMPARE(shown.section(QStringLiteral("\n\n"), 0, 0), message.arg(args[1].mid(5)));
            // The rows whose message already speaks of the PAD file, "too large" and "a web page",
            // carry a different second paragraph, so the fetch-failure wording is only checked for
            // the others.
            if (!shown.contains(QStringLiteral("PAD file")))
                QCOMPARE(shown.section(QStringLiteral("\n\n"), 1),
                         QStringLiteral("The update information could not be fetched from http://%1.")
                             .arg(args[1].mid(5)));
        }
        // The panel with the update's details stays hidden whenever the check fails.
        QVERIFY(f.child<QWidget>("pnlUpdateInfo")->isHidden());
        const QString padTemp = f.session().tempPadFile();
        f.press("btnFinish");
        QCOMPARE(f.quits(), 1);
        // Some failures never create the temporary PAD file, so an empty path is accepted. If the
        // file was created, Finish must remove it.
        QVERIFY(padTemp.isEmpty() || !QFile::exists(padTemp));
    }

    // A body that is really a web page must be refused even when it is served with a binary
    // content type. The rows cover leading blanks, a comment, an XML declaration before the
    // doctype, and a head element that comes after three leading bytes and has no html element.
    void webPageInsteadOfInstaller_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        // The html content type alone is enough for a refusal, even though the body is the real
        // installer.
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
        // Whatever the row, nothing may be left in the store: no final file and no partial one.
        QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
        QVERIFY2(f.text("lblUpdateError").contains(QStringLiteral("web page")),
                 qPrintable(f.text("lblUpdateError")));
        QCOMPARE(f.buttons(), QStringLiteral("Finish"));
        QCOMPARE(QDir(store.path()).entryList(QDir::Files), QStringList());
    }

    // An installer of the same name already in the store is never lost: a failure of any kind leaves
    // it as it was, and a different file that arrives is stored beside it.
    void existingFileIsNeverLost_data()
    {
        // The existing "demo-setup.exe" holds either the user's own content or the very bytes the
        // server will send.
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<CannedAnswer>("setup");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("installer"); // the file the link shows, "" when the download fails
        QTest::addColumn<QStringList>("leftInStore");
        const QByteArray octets = "application/octet-stream";
        // What an interrupted transfer that named its version with an ETag leaves behind: the
        // user's file, the partial file, and its ".resume" companion for the next run.
        const QStringList partial{"demo-setup.exe", "demo-setup.exe.wl!", "demo-setup.exe.wl!.resume"};
        QTest::newRow("404") << userFile << CannedAnswer{404, "text/html", "gone"} << false << QString()
                             << QStringList{"demo-setup.exe"};
        // Sends 5000 of the 20000 bytes and then drops the connection, with ETag "v1".
        QTest::newRow("dropped") << userFile
                                 << CannedAnswer{200, octets, installerBytes(), true, 5000, true, "\"v1\""}
                                 << false << QString() << partial;
        // Sends 5000 bytes and then holds the connection open, so the test itself ends the
        // transfer with Cancel.
        QTest::newRow("cancel") << userFile
                                << CannedAnswer{200, octets, installerBytes(), true, 5000, false, "\"v1\""}
                                << true << QString() << partial;
        // A download that differs from the existing file gets the first free numbered name instead
        // of replacing it.
        QTest::newRow("a different file arrives")
            << userFile << CannedAnswer{200, octets, installerBytes()} << false << "demo-setup (1).exe"
            << QStringList{"demo-setup (1).exe", "demo-setup.exe"};
        // When the bytes are identical, the existing file serves as the result and no copy is
        // made.
        QTest::newRow("the same file arrives")
            << installerBytes() << CannedAnswer{200, octets, installerBytes()} << false << "demo-setup.exe"
            << QStringList{"demo-setup.exe"};
    }
    void existingFileIsNeverLost()
    {
        QFETCH(QByteArray, existing);
        QFETCH(CannedAnswer, setup);
        QFETCH(bool, cancel);
        QFETCH(QString, installer);
        QFETCH(QStringList, leftInStore);
        UiTestServer server;
        // The download address in the PAD file has no scheme, like the one in arguments().
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        server.answer("/setup.exe", setup);
        QTemporaryDir store;
        const QString setupFile = store.filePath(QStringLiteral("demo-setup.exe"));
        writeFile(setupFile, existing);

        WindowFixture f(arguments(server, store.path()));
        reachDownload(f);
        QVERIFY(QFile::exists(setupFile)); // untouched while the download runs
        if (cancel) {
            // Cancel is pressed only once all 5000 bytes are in the partial file, so the partial
            // file the row expects really exists.
            QTRY_COMPARE(QFileInfo(setupFile + ".wl!").size(), 5000);
            f.press("btnCancel");
        }
        if (installer.isEmpty()) {
            QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
        } else {
            QTRY_VERIFY(f.child<QLabel>("lblExecuteDL")->isVisible());
            QCOMPARE(f.text("lblExecuteDL"), store.filePath(installer));
            QCOMPARE(fileContents(store.filePath(installer)), installerBytes());
        }
        // This holds in every row: the file the store had before the run keeps its content.
        QCOMPARE(fileContents(setupFile), existing);
        QCOMPARE(filesIn(store.path()), leftInStore);
    }

    // No server keeps a page waiting: connecting and every stretch without data are bounded.
    void stalledServerTimesOut_data()
    {
        QTest::addColumn<bool>("padStalls");
        QTest::newRow("update information never answered") << true;
        QTest::newRow("installer stalls after a part") << false;
    }
    // The updater is given a short transfer timeout. Either the PAD request goes to a listener
    // that accepts and never answers, or the installer sends 5000 bytes and then holds, and each
    // case must end on the error page.
    void stalledServerTimesOut()
    {
        QFETCH(bool, padStalls);
        UiTestServer server;
        QTcpServer silent; // accepts and never says a word
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes(), true, 5000});
        QTemporaryDir store;
        QStringList args = arguments(server, store.path());
        if (padStalls)
            args[1] = QStringLiteral("-URL:127.0.0.1:%1/pad.xml").arg(silent.serverPort());
        WindowFixture f(args);
        // A timeout of 500 ms appears in the message as "0.5 seconds", and the test does not have
        // to wait for the default timeout.
        f.session().setTransferTimeout(500);
        if (padStalls)
            f.press("btnNext");
        else
            reachDownload(f);
        QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
        // The message names the server that went silent: the silent listener for the check, and
        // the test server for the installer.
        const quint16 port = padStalls ? silent.serverPort() : server.port();
        QCOMPARE(
            f.text("lblUpdateError").section(QStringLiteral("\n\n"), 0, 0),
            QStringLiteral("The server 127.0.0.1:%1 stopped responding (nothing arrived for 0.5 seconds).")
                .arg(port));
        QVERIFY2(f.text("lblUpdateError").contains(padStalls ? "update information" : "installer"),
                 qPrintable(f.text("lblUpdateError")));
        QCOMPARE(f.buttons(), QStringLiteral("Finish"));
    }

    // A partial file left by an interrupted run is continued only when the server sends exactly the
    // rest of the very same file; anything else starts the file over. Either way the result is whole.
    void resumesOnlyTheSameFile_data()
    {
        QTest::addColumn<QByteArray>("etagNow");
        QTest::addColumn<bool>("honourRanges");
        QTest::addColumn<bool>("resumed");
        QTest::newRow("206 for the same file") << QByteArray("\"v1\"") << true << true;
        QTest::newRow("the file changed") << QByteArray("\"v2\"") << true << false;
        QTest::newRow("server ignores ranges") << QByteArray("\"v1\"") << false << false;
    }
    void resumesOnlyTheSameFile()
    {
        QFETCH(QByteArray, etagNow);
        QFETCH(bool, honourRanges);
        QFETCH(bool, resumed);
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        // The changed file differs only at byte 10000, after the 5000 bytes that were already
        // kept. So only the ETag, not the kept bytes, can tell the two files apart.
        QByteArray changed = installerBytes();
        changed[10000] = 'X';
        // The first run gets 5000 bytes with ETag "v1" and then a held connection, so that
        // cancelling it leaves a partial file that can be continued.
        server.answer("/setup.exe",
                      {200, "application/octet-stream", installerBytes(), true, 5000, false, "\"v1\""});
        QTemporaryDir store;
        const QString partial = store.filePath(QStringLiteral("demo-setup.exe.wl!"));
        {
            WindowFixture first(arguments(server, store.path()));
            reachDownload(first);
            QTRY_COMPARE(QFileInfo(partial).size(), 5000);
            first.press("btnCancel");
        }
        // Holds the same content under "v1", and the changed content when the ETag changed.
        const QByteArray now = etagNow == "\"v1\"" ? installerBytes() : changed;
        // Now the whole body is sent (-1) with the row's ETag, and the server honours a Range
        // request only when the row says so.
        server.answer("/setup.exe",
                      {200, "application/octet-stream", now, true, -1, false, etagNow, honourRanges});

        WindowFixture second(arguments(server, store.path()));
        qint64 firstReport = -1;
        // Keeps only the first progress report, to show whether the count started from the 5000
        // bytes already on disk.
        connect(&second.session().installerDownload(), &InstallerDownload::progress, this,
                [&](const HttpProgress& p) {
                    if (firstReport < 0)
                        firstReport = p.bytesRead;
                });
        reachDownload(second);
        QTRY_VERIFY(second.child<QLabel>("lblExecuteDL")->isVisible());
        // The second run asks for the rest of the file, "bytes=5000-", in every row. Whether that
        // rest is used depends on the answer.
        QCOMPARE(server.lastRange("/setup.exe"), QByteArray("bytes=5000-"));
        QCOMPARE(fileContents(store.filePath(QStringLiteral("demo-setup.exe"))), now);
        // Whichever way the file was completed, only the final file is left. The partial file and
        // its companion files are gone.
        QCOMPARE(filesIn(store.path()), QStringList{"demo-setup.exe"});
        // The progress counts from what was already there.
        QVERIFY2(resumed ? firstReport > 5000 : firstReport <= 4096,
                 qPrintable(QString::number(firstReport)));
    }

    // The mirrors of the PAD file are tried in order when the primary address fails.
    void fallsBackToMirrors_data()
    {
        QTest::addColumn<bool>("mirrorWorks");
        QTest::newRow("the second mirror delivers") << true;
        QTest::newRow("every address fails") << false;
    }
    // The PAD file lists three addresses in order: primary, secondary and the first additional
    // one. The primary answers 503, the secondary serves an html page, and the last one either
    // serves the installer or, when it has no answer set, gets a 404.
    void fallsBackToMirrors()
    {
        QFETCH(bool, mirrorWorks);
        UiTestServer server;
        const QString primary = server.address("/primary.exe");
        const QString page = server.address("/page.exe");
        const QString mirror = server.address("/mirror.exe");
        server.answer("/pad.xml", {200, "text/xml",
                                   padFile("2.0", primary, "http://www.example.org/demo",
                                           "<Secondary_Download_URL>" + page +
                                               "</Secondary_Download_URL><Additional_Download_URL_1>" +
                                               mirror + "</Additional_Download_URL_1>")});
        server.answer("/primary.exe", {503, "text/plain", "busy"});
        server.answer("/page.exe", {200, "text/html", "<html>get it here</html>"});
        if (mirrorWorks)
            server.answer("/mirror.exe", {200, "application/octet-stream", installerBytes()});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path()));
        reachDownload(f);
        if (mirrorWorks) {
            QTRY_VERIFY(f.child<QLabel>("lblExecuteDL")->isVisible());
            // The address label ends up showing the mirror that actually delivered the file.
            QCOMPARE(f.text("lblDownloadURL"), mirror);
            QCOMPARE(fileContents(store.filePath(QStringLiteral("demo-setup.exe"))), installerBytes());
        } else {
            QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
            const QString shown = f.text("lblUpdateError");
            // The second paragraph lists every address with its own failure, in the order they
            // were tried. The second arg call fills %4, the lowest placeholder left after %1 to
            // %3, with the server's port.
            QCOMPARE(shown.section(QStringLiteral("\n\n"), 1),
                     QStringLiteral("The installer could not be downloaded from any of its addresses:\n"
                                    "%1: HTTP error 503 occurred.\n"
                                    "%2: The server 127.0.0.1:%4 sent a web page instead of the installer.\n"
                                    "%3: HTTP error 404 occurred.")
                         .arg(primary, page, mirror)
                         .arg(server.port()));
            QCOMPARE(filesIn(store.path()), QStringList());
        }
        // Each address is tried once and only once, whatever the outcome.
        QCOMPARE(server.requests("/primary.exe"), 1);
        QCOMPARE(server.requests("/mirror.exe"), 1);
    }

    // Answers that must not become an installer, each with a message of its own.
    void refusedDownloads_data()
    {
        QTest::addColumn<CannedAnswer>("setup");
        QTest::addColumn<QString>("message");
        // The later positional fields of CannedAnswer, as used in this data: ETag, range support,
        // and extra header lines. The Content-Encoding header must make the updater refuse the
        // body instead of storing it.
        QTest::newRow("gzip")
            << CannedAnswer{200,   "application/octet-stream",  installerBytes(), true, -1, false, {},
                            false, "Content-Encoding: gzip\r\n"}
            << "The server 127.0.0.1:%1 sent the file encoded as \"gzip\" instead of as it is, so "
               "it was not accepted.";
        // The redirect points back to the same path, so following it would loop.
        QTest::newRow("redirect loop")
            << CannedAnswer{302, "text/plain", {}, true, -1, false, {}, false, "Location: /setup.exe\r\n"}
            << "The server 127.0.0.1:%1 answered with a redirect (HTTP 302) that was "
               "not followed: it loops, goes on too long, or leads from https to plain "
               "http.";
        // Without any length the PAD file's size bounds the file: 1250 KB, twice over and a margin.
        QTest::newRow("no length, far too long")
            << CannedAnswer{200, "application/octet-stream",
                            QByteArray(InstallerDownload::sizeBoundFor(1250 * 1024) + 1, 'x'), false}
            << "The file from 127.0.0.1:%1 is far larger than expected, so the transfer was stopped.";
    }
    void refusedDownloads()
    {
        QFETCH(CannedAnswer, setup);
        QFETCH(QString, message);
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        server.answer("/setup.exe", setup);
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path()));
        reachDownload(f);
        QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
        // The port is filled in only here, once the server exists. The store must stay empty for
        // every refused answer.
        QCOMPARE(f.text("lblUpdateError").section(QStringLiteral("\n\n"), 0, 0), message.arg(server.port()));
        QCOMPARE(filesIn(store.path()), QStringList());
    }

    // Two updaters downloading the same installer into one folder: the second one waits its turn.
    void secondInstanceIsTurnedAway()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        // The first updater receives 5000 bytes and is then held, so it keeps its partial file and
        // whatever marks it as busy.
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes(), true, 5000});
        QTemporaryDir store;
        const QString partial = store.filePath(QStringLiteral("demo-setup.exe.wl!"));
        WindowFixture first(arguments(server, store.path()));
        reachDownload(first);
        QTRY_COMPARE(QFileInfo(partial).size(), 5000);

        WindowFixture second(arguments(server, store.path()));
        reachDownload(second);
        QTRY_COMPARE(second.activePage(), QStringLiteral("wzError"));
        // The second updater stops before sending any request. The server still counts only the
        // first request, and the first run's partial file and page are untouched.
        QCOMPARE(
            second.text("lblUpdateError"),
            QStringLiteral("Another download of this installer into the folder %1/ is running. Wait until "
                           "it has ended, then start the update again.")
                .arg(store.path()));
        QCOMPARE(server.requests("/setup.exe"), 1);
        QCOMPARE(QFileInfo(partial).size(), 5000);
        QCOMPARE(first.activePage(), QStringLiteral("wzDownload"));

        // Once the first one has ended, the next run takes over its partial file.
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes()});
        first.press("btnCancel");
        WindowFixture third(arguments(server, store.path()));
        reachDownload(third);
        QTRY_VERIFY(third.child<QLabel>("lblExecuteDL")->isVisible());
        QCOMPARE(fileContents(store.filePath(QStringLiteral("demo-setup.exe"))), installerBytes());
    }

    // A lock left behind by an updater that crashed does not keep the next one out.
    void lockOfAnEndedProcessIsTakenOver()
    {
        // Starts and waits for a short process only to get the id of a process that is known to
        // have ended.
        QProcess ended;
        ended.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
        QVERIFY(ended.waitForStarted());
        const qint64 deadProcess = ended.processId();
        QVERIFY(ended.waitForFinished());
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes()});
        QTemporaryDir store;
        // The lock file holds three lines: the process id, the application name and the host name,
        // each ending in a newline.
        writeFile(store.filePath("demo-setup.exe.wl!.lock"),
                  QByteArray::number(deadProcess) + "\n" + QCoreApplication::applicationName().toUtf8() +
                      "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        WindowFixture f(arguments(server, store.path()));
        reachDownload(f);
        // The error text is printed if the link never appears. In the end only the installer is
        // left, with no lock and no partial file.
        QTRY_VERIFY2(f.child<QLabel>("lblExecuteDL")->isVisible(), qPrintable(f.text("lblUpdateError")));
        QCOMPARE(filesIn(store.path()), QStringList{"demo-setup.exe"});
    }

    // A verifier has the last word before the file gets its name.
    void verifierCanRefuseTheFile()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes()});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path()));
        QByteArray seen;
        // The verifier gets the downloaded file's path, a second string it does not use here, and
        // an answer callback. It answers from a zero-delay timer, so the refusal arrives after the
        // verifier has returned.
        f.session().installerDownload().setVerifier(
            [&](const QString& file, const QString&, const InstallerDownload::VerificationAnswer& answer) {
                seen = fileContents(file);
                QTimer::singleShot(0, [answer] { answer(QStringLiteral("the signature does not match.")); });
            });
        reachDownload(f);
        QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
        // The verifier saw the complete 20000 bytes, so it ran after the transfer had finished.
        // The refused file is deleted, and the store is left empty.
        QCOMPARE(seen, installerBytes());
        QCOMPARE(f.text("lblUpdateError"),
                 QStringLiteral(
                     "The downloaded installer was refused and deleted: the signature does not match."));
        QCOMPARE(filesIn(store.path()), QStringList());
    }

    // Whatever keeps the installer from being stored says which folder and why, and nothing in the
    // store is lost; a store folder that does not exist yet is made, the default one too.
    void storeFolderProblems_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::newRow("store is a file") << "file";
        // "no desktop" runs without -STORE and deletes the default Desktop folder under the
        // fixture folder, which the updater must make again.
        QTest::newRow("default store missing") << "no desktop";
#ifdef Q_OS_LINUX
        QTest::newRow("full, length announced") << "full";
        QTest::newRow("full, no length") << "full, no length";
#endif
    }
    void storeFolderProblems()
    {
        QFETCH(QString, problem);
        UiTestServer server;
        // 300 * 1024 = 307200 bytes, about 0.29 MB. It is shown as "0.3 MB" and does not fit the
        // 128 KB disk that already holds a 48 KB file.
        const QByteArray big(300 * 1024, 'i');
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        // The fourth field turns off the announced length only in the "full, no length" row. That
        // row can then only fail while writing.
        server.answer("/setup.exe",
                      {200, "application/octet-stream", problem.startsWith("full") ? big : installerBytes(),
                       problem != "full, no length"});
        QTemporaryDir dir;
        QString store = dir.filePath("store");
        QVERIFY(QDir().mkpath(store));
        QStringList args{"-VERSION:1.0", "-URL:" + server.address("/pad.xml")};
#ifdef Q_OS_LINUX
        std::optional<qvx::test::ScopedMount> smallDisk;
#endif
        if (problem == "file") {
            // The store is a regular file holding the user's content, so no folder can be made
            // under it.
            store = dir.filePath("a-file");
            writeFile(store, userFile);
            args << "-STORE:" + store;
        } else if (problem.startsWith("full")) {
#ifdef Q_OS_LINUX
            // Mounts a 128 KB tmpfs over the store folder. This needs root, and without it the row
            // is skipped instead of failing.
            smallDisk.emplace("tmpfs", QFile::encodeName(store).toStdString(), "tmpfs", 0, "size=128k");
            if (!smallDisk->mounted())
                QSKIP("A small tmpfs cannot be mounted here (the test needs root); the full-disk case is not "
                      "run.");
#endif
            // A file the user already had in the store. After the failure it must still be there
            // with the same content, and no other file may be left beside it.
            writeFile(store + "/demo-setup.exe", QByteArray(48 * 1024, 'u'));
            args << "-STORE:" + store;
        }
        WindowFixture f(args);
        if (problem == "no desktop")
            QVERIFY(QDir(f.folder() + "Desktop").removeRecursively());
        reachDownload(f);
        if (problem == "no desktop") {
            QTRY_VERIFY(f.child<QLabel>("lblExecuteDL")->isVisible());
            QCOMPARE(fileContents(f.folder() + "Desktop/demo-setup.exe"), installerBytes());
            return;
        }
        QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
        const QString shown = f.text("lblUpdateError");
        // The error text must begin with the folder and the cause. A full disk with an announced
        // length is refused up front with the size needed, while without a length the system's
        // write error is shown.
        const QString expected =
            problem == "file" ? "The installer cannot be stored in the folder " + store + "/: "
            : problem == "full"
                ? "There is not enough free space in the folder " + store + "/: the file needs 0.3 MB"
                : "The file could not be written in the folder " + store + "/: No space left on device.";
        QVERIFY2(shown.startsWith(expected), qPrintable(shown));
        if (problem == "file") {
            QCOMPARE(fileContents(store), userFile);
        } else {
            QCOMPARE(fileContents(store + "/demo-setup.exe"), QByteArray(48 * 1024, 'u'));
            QCOMPARE(filesIn(store), QStringList{"demo-setup.exe"});
        }
    }

    // Text from the PAD file cannot reorder the page, a password in an address is never shown, and a
    // relative download address leads to the server of the PAD file.
    void networkTextIsShownSafely()
    {
        UiTestServer server;
        // A relative download address, which must resolve against the server that served the PAD
        // file.
        QByteArray pad = padFile("2.0", "/files/setup.exe");
        // Inserts a control character into the program name. The label must show it in the escaped
        // form given in the expected text, not as a raw character.
        pad.replace("<Program_Name>Demo App</Program_Name>",
                    "<Program_Name>Demo\xE2\x80\xAEppA</Program_Name>");
        // A secondary address with credentials in its user part, which is used once the primary
        // address fails.
        pad.replace("</Primary_Download_URL>",
                    "</Primary_Download_URL><Secondary_Download_URL>http://me:secret@" +
                        server.address("/mirror.exe").toUtf8() + "</Secondary_Download_URL>");
        server.answer("/pad.xml", {200, "text/xml", pad});
        server.answer("/files/setup.exe", {200, "application/octet-stream", installerBytes()});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path()));
        reachDownload(f);
        QCOMPARE(f.text("lblProgramName"), QStringLiteral("Demo<U+202E>ppA"));
        QTRY_VERIFY(f.child<QLabel>("lblExecuteDL")->isVisible());
        // The relative primary address leads to exactly one request for "/files/setup.exe" on the
        // same server.
        QCOMPARE(server.requests("/files/setup.exe"), 1);
        QCOMPARE(fileContents(store.filePath("demo-setup.exe")), installerBytes());

        // The mirror with a password, once the primary address fails.
        server.answer("/files/setup.exe", {404, "text/plain", "gone"});
        QTemporaryDir store2;
        WindowFixture g(arguments(server, store2.path()));
        reachDownload(g);
        QTRY_COMPARE(g.activePage(), QStringLiteral("wzError"));
        // Neither the error text nor the address label may show the password, yet the mirror's
        // address must still appear in the error.
        QVERIFY2(!g.text("lblUpdateError").contains("secret"), qPrintable(g.text("lblUpdateError")));
        QVERIFY(!g.text("lblDownloadURL").contains("secret"));
        QVERIFY2(
            g.text("lblUpdateError").contains("http://" + server.address("/mirror.exe") + ": HTTP error 404"),
            qPrintable(g.text("lblUpdateError")));
    }

    void downloadWithoutLength()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        // The fourth field is false, so the installer arrives with no length announced.
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes(), false});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path()));
        reachDownload(f);
        QTRY_VERIFY(f.child<QLabel>("lblExecuteDL")->isVisible());
        // Busy while it came, complete once it is all there.
        QCOMPARE(f.child<QProgressBar>("pbDownload")->maximum(), 100);
        QCOMPARE(f.child<QProgressBar>("pbDownload")->value(), 100);
        // With no total known, the line only reports how much was received and the rate.
        QVERIFY2(QRegularExpression(R"(^19\.5KB received at \d+\.\d\dKB/s$)")
                     .match(f.text("lblProgressDL"))
                     .hasMatch(),
                 qPrintable(f.text("lblProgressDL")));
    }

    // While nothing, or an amount whose whole is unknown, has arrived, the gauge is busy and the line says
    // what the window waits for: first that it connects, then, as the silence goes on, for how long.
    void signsOfLife_data()
    {
        QTest::addColumn<bool>("duringCheck");
        QTest::newRow("the update information") << true;
        QTest::newRow("the installer") << false;
    }
    void signsOfLife()
    {
        QFETCH(bool, duringCheck);
        UiTestServer server;
        QTcpServer silent; // accepts and never says a word
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString silentAddress = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
        // The PAD file's installer address points at a listener that accepts connections and never
        // answers.
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", silentAddress + "/setup.exe")});
        QTemporaryDir store;
        QStringList args = arguments(server, store.path());
        if (duringCheck)
            args[1] = "-URL:" + silentAddress + "/pad.xml";
        WindowFixture f(args);
        // A quiet interval of 1000 ms sets how long silence lasts before the line switches from
        // "Connecting" to "Waiting".
        f.window().setQuietInterval(1000);
        if (duringCheck)
            f.press("btnNext");
        else
            reachDownload(f);
        const char* line = duringCheck ? "lnlXMLProgress" : "lblProgressDL";
        auto* gauge = f.child<QProgressBar>(duringCheck ? "pbXML" : "pbDownload");
        // Right after the request is made, the line says it is connecting, and the gauge is busy
        // with a maximum of 0.
        QCOMPARE(f.text(line), "Connecting to " + silentAddress + "…");
        QCOMPARE(gauge->maximum(), 0);
        // After some silence, the line counts whole seconds without an answer, never 0 s.
        QTRY_VERIFY2(f.text(line).startsWith("Waiting for " + silentAddress + "… (no answer for "),
                     qPrintable(f.text(line)));
        QVERIFY2(QRegularExpression(R"(\(no answer for [1-9]\d* s\)$)").match(f.text(line)).hasMatch(),
                 qPrintable(f.text(line)));
        QCOMPARE(gauge->maximum(), 0);
        // Escape ends the wait on either page and leads to the error page. The gauge's maximum
        // goes back to 100, which leaves the busy state.
        QTest::keyClick(&f.window(), Qt::Key_Escape);
        QCOMPARE(f.activePage(), QStringLiteral("wzError"));
        // The user's own abort: said as it is, nothing added.
        QCOMPARE(f.text("lblUpdateError"), QStringLiteral("Update was aborted by user."));
        QCOMPARE(gauge->maximum(), 100);
    }

    void busyWhileAnUnknownAmountArrives()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        // 5000 bytes with no announced length, and then the connection is held.
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes(), false, 5000});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path()));
        reachDownload(f);
        // 5000 / 1024 = 4.88, shown as "4.9KB". Because no total is known, the gauge stays busy,
        // and Cancel ends the held transfer before the fixture is torn down.
        QTRY_VERIFY2(f.text("lblProgressDL").startsWith(QStringLiteral("4.9KB received at")),
                     qPrintable(f.text("lblProgressDL")));
        QCOMPARE(f.child<QProgressBar>("pbDownload")->maximum(), 0);
        f.press("btnCancel");
    }

    // Escape leaves the wizard on every page, as Cancel or Finish does there.
    void escapeLeavesEveryPage_data()
    {
        QTest::addColumn<QString>("state");
        for (const char* state : {"welcome", "checking", "update available", "latest version", "downloading",
                                  "download complete", "failed"})
            QTest::newRow(state) << QString::fromLatin1(state);
    }
    // Each row brings the wizard to one state and checks that Escape calls the quit function
    // exactly once there.
    void escapeLeavesEveryPage()
    {
        QFETCH(QString, state);
        UiTestServer server;
        const bool current = state == "latest version";
        server.answer("/pad.xml",
                      {200, "text/xml", padFile(current ? "1.0" : "2.0", server.address("/setup.exe"))});
        const bool held = state == "checking" || state == "downloading";
        const QByteArray path = state == "checking" ? "/pad.xml" : "/setup.exe";
        // In the "checking" row this answer replaces the first one: it sends 100 bytes of the PAD
        // file and then holds, which keeps the check running.
        if (state == "checking")
            server.answer("/pad.xml", {200, "text/xml", padFile("2.0", "x"), true, 100});
        // A 404 produces the "failed" state. Holding after 5000 bytes keeps the "downloading"
        // state going.
        server.answer("/setup.exe", {state == "failed" ? 404 : 200, "application/octet-stream",
                                     installerBytes(), true, state == "downloading" ? 5000 : -1});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path()));
        if (state != "welcome")
            f.press("btnNext");
        if (state == "update available" || state == "latest version")
            QTRY_VERIFY(f.child<QWidget>("ImageReady")->isVisible());
        if (state == "downloading" || state == "download complete" || state == "failed") {
            QTRY_VERIFY(f.child<QLabel>("lblUpdateAvailable")->isVisible());
            f.press("btnNext");
        }
        if (state == "download complete")
            QTRY_VERIFY(f.child<QLabel>("lblExecuteDL")->isVisible());
        if (state == "failed")
            QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
        // For a held state, Escape is only pressed once the request has reached the server.
        if (held)
            QTRY_VERIFY(server.requests(path) == 1);
        QCOMPARE(f.quits(), 0);
        QTest::keyClick(&f.window(), Qt::Key_Escape);
        QCOMPARE(f.quits(), 1);
    }

    // The link that runs the installer is reached with Tab, shows that it has the focus, and Enter
    // follows it.
    void runInstallerLinkByKeyboard()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes()});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path()));
        reachDownload(f);
        auto* link = f.child<QLabel>("lblExecuteDL");
        QTRY_VERIFY(link->isVisible());
        // A snapshot without focus, so that the focus is shown by the link looking different.
        const QImage unfocused = link->grab().toImage();
        int tabs = 0;
        // Moves the focus with Tab, at most ten times, until the link has it. Without the limit, a
        // link that never took the focus would keep the loop running forever.
        while (QApplication::focusWidget() != link && tabs < 10) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ++tabs;
        }
        QCOMPARE(QApplication::focusWidget(), link);
        QVERIFY(link->grab().toImage() != unfocused);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
        // Return follows the link the same way a click does: it opens the installer and ends the
        // wizard once.
        QTest::keyClick(link, Qt::Key_Return);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(store.filePath("demo-setup.exe"))});
        QCOMPARE(f.quits(), 1);
    }

    // A long installer name, store folder or download address stays on the fixed page: elided in its
    // middle, whole in its tool tip.
    void longNamesStayOnThePage()
    {
        UiTestServer server;
        // A name of 5 + 150 + 10 characters and a path of 200 characters, both far wider than the
        // page.
        const QString name = "Demo-" + QString(150, u'n') + "-setup.exe";
        const QString path = "/" + QString(200, u'd') + "/setup.exe";
        QByteArray pad = padFile("2.0", server.address(path));
        pad.replace("demo-setup.exe", name.toUtf8());
        server.answer("/pad.xml", {200, "text/xml", pad});
        server.answer(path.toUtf8(), {200, "application/octet-stream", installerBytes()});
        QTemporaryDir dir;
        // The store path adds two folders of 80 characters each before "Downloads", which also
        // checks that missing folders get made.
        const QString store = dir.path() + "/" + QString(80, u'a') + "/" + QString(80, u'b') + "/Downloads";
        WindowFixture f(arguments(server, store));
        reachDownload(f);
        QTRY_VERIFY(f.child<QLabel>("lblExecuteDL")->isVisible());
        const QList<std::pair<const char*, QString>> values{
            {"lblFileName", name},
            {"lblDownloadURL", server.address(path)},
            {"lblFileNameDL", name},
            {"lblExecuteDL", store + "/" + name},
        };
        // Each label must be an ElidedLabel that keeps the whole text while showing a shortened
        // form.
        for (const auto& [objectName, whole] : values) {
            auto* label = f.child<qvx::ElidedLabel>(objectName);
            QVERIFY2(label, objectName);
            QCOMPARE(label->text(), whole);
            QWidget* page = f.child<WizardControl>("Wizard")->activePage();
            // The label's right edge is measured from the page's left edge, in window coordinates,
            // so that it can be compared with the page's content limit.
            const int right = label->mapTo(label->window(), QPoint(label->width(), 0)).x() -
                              page->mapTo(page->window(), QPoint(0, 0)).x();
            QVERIFY2(right <= wrenlift::FMainLayout::contentRight, objectName);
            const QString shown = label->shownText();
            // The shown text contains an ellipsis and still ends with the last six characters,
            // which is "up.exe" for these values. The cut therefore falls in the middle and not at
            // the end.
            QVERIFY2(shown.contains(u'…') && shown.endsWith(whole.right(6)), qPrintable(shown));
        }
    }

    void cancelWhileFetching()
    {
        UiTestServer server;
        // Sends 100 bytes of the PAD file and then holds, so the check is still running when
        // Escape is pressed.
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", "x"), true, 100});
        WindowFixture f({"-VERSION:1.0", "-URL:" + server.address("/pad.xml")});
        f.press("btnNext");
        const QString padTemp = f.session().tempPadFile();
        // Escape is pressed only after the temporary PAD file has 100 bytes, to show that an
        // aborted check deletes what it had already written.
        QTRY_COMPARE(QFileInfo(padTemp).size(), 100);
        QCOMPARE(f.buttons(), QStringLiteral("[Back] [Next] [Finish] Cancel"));
        QTest::keyClick(&f.window(), Qt::Key_Escape);
        QCOMPARE(f.activePage(), QStringLiteral("wzError"));
        QCOMPARE(f.text("lblUpdateError"), QStringLiteral("Update was aborted by user."));
        // Aborting the check ends the wizard at once, and the temporary PAD file is gone.
        QCOMPARE(f.quits(), 1);
        QVERIFY(!QFile::exists(padTemp));
    }

    // A partial file that the next run can continue (the server named its version) is kept, and the page
    // says so and stays until Finish; one that it cannot is removed, and Cancel ends the wizard at once.
    void cancelWhileDownloadingKeepsThePartialFile_data()
    {
        QTest::addColumn<QByteArray>("etag");
        QTest::newRow("with an ETag") << QByteArray("\"v1\"");
        QTest::newRow("without a validator") << QByteArray();
    }
    void cancelWhileDownloadingKeepsThePartialFile()
    {
        QFETCH(QByteArray, etag);
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        // The row's ETag decides whether the 5000-byte partial file can be continued later.
        server.answer("/setup.exe",
                      {200, "application/octet-stream", installerBytes(), true, 5000, false, etag});
        QTemporaryDir store;
        WindowFixture f(arguments(server, store.path()));
        reachDownload(f);
        const QString padTemp = f.session().tempPadFile();
        QVERIFY(QFile::exists(padTemp));
        const QString partial = store.path() + QStringLiteral("/demo-setup.exe.wl!");
        QTRY_COMPARE(QFileInfo(partial).size(), 5000);
        // 5000 of 20000 bytes gives 25 on the gauge.
        QTRY_COMPARE(f.child<QProgressBar>("pbDownload")->value(), 25);
        // Too little has come, and then nothing more, to tell the time left.
        QVERIFY2(QRegularExpression(R"(^4\.9KB of 19\.5KB at \d+\.\d\dKB/s \(time left unknown\)$)")
                     .match(f.text("lblProgressDL"))
                     .hasMatch(),
                 qPrintable(f.text("lblProgressDL")));
        f.press("btnCancel");
        QCOMPARE(f.activePage(), QStringLiteral("wzError"));
        // The path in the message uses the platform's native separators.
        QCOMPARE(f.text("lblUpdateError"),
                 etag.isEmpty()
                     ? QStringLiteral("Update was aborted by user.")
                     : QStringLiteral("Update was aborted by user. The partial download %1 is kept, and "
                                      "the next update continues it.")
                           .arg(QDir::toNativeSeparators(partial)));
        // A partial file that can be continued keeps the error page open until Finish, so the quit
        // count is 0. A partial file without an ETag is removed, and Cancel ends the wizard at
        // once.
        QCOMPARE(f.quits(), etag.isEmpty() ? 1 : 0);
        QCOMPARE(QFile::exists(partial), !etag.isEmpty());
        // The temporary PAD file is removed in both rows, even while the error page stays open.
        QVERIFY(!QFile::exists(padTemp));
        if (!etag.isEmpty()) {
            QVERIFY(f.child<QPushButton>("btnFinish")->isVisible());
            f.press("btnFinish");
            QCOMPARE(f.quits(), 1);
            QVERIFY(QFile::exists(partial));
            QVERIFY(!f.session().hasFailed()); // the user's own cancel is no failure
        }
    }

    // The PAD answer holds after 100 bytes, so the window is closed while the check is running.
    void closingFromTheTitleBarRemovesOnlyThePadFile()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", "x"), true, 100});
        WindowFixture f({"-VERSION:1.0", "-URL:" + server.address("/pad.xml")});
        f.press("btnNext");
        const QString padTemp = f.session().tempPadFile();
        QTRY_COMPARE(QFileInfo(padTemp).size(), 100);
        f.closeFromTitleBar();
        // Closing the window from its title bar removes the temporary PAD file but does not call
        // the quit function.
        QVERIFY(!QFile::exists(padTemp));
        QCOMPARE(f.quits(), 0);
    }
};

// QTEST_MAIN creates the application object and runs every private slot, calling init before each
// test function and each data row.
QTEST_MAIN(tst_FMainFlow)
#include "tst_FMainFlow.moc"
