// "Wrenlift -CHECK" as a script meets it: the real program, started with no display at all, against a
// server of the test's own; what it prints and its exit status.
// Covers updater/check/UnattendedCheck.cpp and the -CHECK path of updater/ui/main.cpp.
#include "tests/updater/net/TestHttpServer.h"
#include "updater/check/UnattendedCheck.h"
#include "updater/params/DefaultUpdateEnvironment.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#ifndef Q_OS_WIN
#include <signal.h>
#endif

namespace {

// The environment of a script's run: no display, and a home and temporary folder of the test's own.
QProcessEnvironment scriptEnvironment(const QString& home, const QString& temp)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME",
                             "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), temp);
    return environment;
}

// Every file below a folder, however deep.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

QByteArray padFile(const QByteArray& version, const QByteArray& downloadUrl)
{
    return "<?xml version=\"1.0\"?>\n<XML_DIZ_INFO><Program_Info><Program_Version>" + version +
           "</Program_Version></Program_Info><Web_Info><Download_URLs><Primary_Download_URL>" + downloadUrl +
           "</Primary_Download_URL></Download_URLs></Web_Info></XML_DIZ_INFO>\n";
}

} // namespace

class tst_UnattendedCheck : public QObject
{
    Q_OBJECT
private slots:
    void answersWithoutAWindow_data();
    void answersWithoutAWindow();
    void terminationRemovesTheTemporaryFile_data();
    void terminationRemovesTheTemporaryFile();
    void wizardWithoutADisplaySaysWhy();
    void slowServerEndsWithinTheDeadline_data();
    void slowServerEndsWithinTheDeadline();
};

void tst_UnattendedCheck::answersWithoutAWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // %1 stands for the server's port
    QTest::addColumn<bool>("tempIsFile"); // the temporary folder is a file, else the test's home
    const QString url = QStringLiteral("-URL:127.0.0.1:%1/pad.xml");
    QTest::newRow("update available") << QStringList{"-CHECK", "-VERSION:1.0", url} << 10
                                      << "Installed version: 1.0\nOffered version: 2.0\nDownload address: "
                                         "http://127.0.0.1:%1/files/setup.exe\n"
                                         "An update is available.\n"
                                      << false;
    QTest::newRow("current, option in lower case")
        << QStringList{"-VERSION:2.0.0", url, "-check"} << 0
        << "Installed version: 2.0.0\nOffered version: 2.0\nDownload address: "
           "http://127.0.0.1:%1/files/setup.exe\nThe installed version is current.\n"
        << false;
    QTest::newRow("404")
        << QStringList{"-CHECK", "-VERSION:1.0", "-URL:127.0.0.1:%1/missing.xml"} << 1
        << "Error: HTTP error 404 occurred. The update information could not be fetched from "
           "http://127.0.0.1:%1/missing.xml.\n"
        << false;
    QTest::newRow("no version") << QStringList{"-CHECK", url} << 1 << "Error: Version is not available.\n"
                                << false;
    // An update is promised only when the download could fetch it.
    const auto unfetchable = [](const char* address, const char* scheme) {
        return QStringLiteral("Error: The address ") + QLatin1String(address) +
               QStringLiteral(" cannot be fetched: its scheme \"") + QLatin1String(scheme) +
               QStringLiteral(
                   ":\" is not supported, only http and https addresses are. The update information "
                   "gives no address from which the installer can be downloaded.\n");
    };
    const struct
    {
        const char* label;
        const char* path;
        const char* address;
        const char* scheme;
    } unfetchables[] = {
        {"javascript: address", "/javascript.xml", "javascript:alert(1)", "javascript"},
        {"file: address", "/file.xml", "file:///etc/passwd", "file"},
        {"ftp: address", "/ftp.xml", "ftp://127.0.0.1/setup.exe", "ftp"},
        {"data: address", "/data.xml", "data:application/octet-stream,MZ", "data"},
    };
    for (const auto& row : unfetchables) {
        QTest::newRow(row.label) << QStringList{"-CHECK", "-VERSION:1.0",
                                                QStringLiteral("-URL:127.0.0.1:%1") + QLatin1String(row.path)}
                                 << 1 << unfetchable(row.address, row.scheme) << false;
    }
#ifndef Q_OS_WIN // the system's words differ there; the session's test checks that message on Windows
    // The answer says why the update information had nowhere to go.
    QTest::newRow("temporary folder is a file")
        << QStringList{"-CHECK", "-VERSION:1.0", url} << 1
        << "Error: The temporary file for it could not be written: " +
               QString::fromLocal8Bit(std::strerror(ENOTDIR)) +
               ". The update information could not be fetched from http://127.0.0.1:%1/pad.xml.\n"
        << true;
#endif
}

void tst_UnattendedCheck::answersWithoutAWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(bool, tempIsFile);
    TestHttpServer server;
    QVERIFY(server.listen());
    // A relative download address is taken against the PAD file's own address.
    server.setResponse("/pad.xml", TestHttpServer::response(200, "OK", {"Content-Type: text/xml"},
                                                            padFile("2.0", "/files/setup.exe")));
    for (const auto& [path, address] : {std::pair{"/javascript.xml", "javascript:alert(1)"},
                                        {"/file.xml", "file:///etc/passwd"},
                                        {"/ftp.xml", "ftp://127.0.0.1/setup.exe"},
                                        {"/data.xml", "data:application/octet-stream,MZ"}})
        server.setResponse(
            path, TestHttpServer::response(200, "OK", {"Content-Type: text/xml"}, padFile("2.0", address)));
    for (QString& argument : arguments)
        argument = argument.arg(server.port());

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath(QStringLiteral("a-file"));
    QVERIFY(QFile(file).open(QIODevice::WriteOnly));
    environment.insert(QStringLiteral("TMPDIR"), tempIsFile ? file : home.path());
    QProcess wrenlift;
    wrenlift.setProcessEnvironment(environment);
    wrenlift.setProcessChannelMode(QProcess::SeparateChannels);
    QSignalSpy ended(&wrenlift, &QProcess::finished);
    // In text mode, as a console shows it: Windows ends the lines with CR LF.
    wrenlift.start(QStringLiteral(WRENLIFT_PROGRAM), arguments, QIODevice::ReadWrite | QIODevice::Text);
    QVERIFY(ended.wait(60000)); // the server answers from this event loop
    QCOMPARE(wrenlift.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(wrenlift.readAllStandardOutput()), output.arg(server.port()));
    QCOMPARE(wrenlift.exitCode(), exitCode);
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList()); // nothing left behind
}

void tst_UnattendedCheck::slowServerEndsWithinTheDeadline_data()
{
    QTest::addColumn<QByteArray>("head"); // then one byte every 200 ms
    QTest::newRow("trickled body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
    QTest::newRow("trickled headers") << QByteArray("HTTP/1.1 200 OK\r\nX-Slow: ");
}

// A server that sends a byte now and then never holds the check: it ends at its deadline (shortened
// here) with exit status 1 and says why.
void tst_UnattendedCheck::slowServerEndsWithinTheDeadline()
{
    QFETCH(QByteArray, head);
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setTrickleResponse("/pad.xml", head, "x", 200);
    QNetworkAccessManager network;
    QString output;
    QTextStream out(&output);
    QTemporaryDir temp;
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    wrenlift::UnattendedCheck check(&network, wrenlift::defaultUpdateEnvironment(), out);
    check.session().setTransferTimeout(20000);
    check.session().setSlowServerLimits({1500, 1024, 60000});
    QSignalSpy finished(&check, &wrenlift::UnattendedCheck::finished);
    check.start({QStringLiteral("-CHECK"), QStringLiteral("-VERSION:1.0"),
                 QStringLiteral("-URL:127.0.0.1:%1/pad.xml").arg(server.port())});
    QVERIFY(finished.wait(15000)); // far less than the inactivity timeout
    QCOMPARE(finished.at(0).at(0).toInt(), int(wrenlift::UnattendedCheck::Failed));
    QCOMPARE(output,
             QStringLiteral("Error: The server 127.0.0.1:%1 sent too slowly: the transfer was not "
                            "complete within 1.5 seconds. The update information could not be fetched "
                            "from http://127.0.0.1:%1/pad.xml.\n")
                 .arg(server.port()));
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList()); // the temporary PAD file is gone
}

void tst_UnattendedCheck::terminationRemovesTheTemporaryFile_data()
{
    QTest::addColumn<int>("signal");
#ifndef Q_OS_WIN
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT, as Ctrl+C") << int(SIGINT);
#endif
}

// A check ended from outside while the update information is on its way leaves nothing behind.
void tst_UnattendedCheck::terminationRemovesTheTemporaryFile()
{
#ifdef Q_OS_WIN
    QSKIP("signals are a POSIX way to end a program");
#else
    QFETCH(int, signal);
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setHeldResponse("/pad.xml", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n<?xml");
    QTemporaryDir home;
    QProcess wrenlift;
    wrenlift.setProcessEnvironment(scriptEnvironment(home.path(), home.path()));
    QSignalSpy ended(&wrenlift, &QProcess::finished);
    wrenlift.start(QStringLiteral(WRENLIFT_PROGRAM),
                   {QStringLiteral("-CHECK"), QStringLiteral("-VERSION:1.0"),
                    QStringLiteral("-URL:127.0.0.1:%1/pad.xml").arg(server.port())});
    QTRY_COMPARE_WITH_TIMEOUT(server.requestedPaths().size(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(filesBelow(home.path()).size(), 1, 30000); // the temporary PAD file
    QCOMPARE(::kill(pid_t(wrenlift.processId()), signal), 0);
    QVERIFY(ended.wait(30000));
    QCOMPARE(wrenlift.exitStatus(), QProcess::CrashExit); // ended by the signal, as the caller asked
    QCOMPARE(wrenlift.exitCode(), signal);
    QCOMPARE(filesBelow(home.path()), QStringList());
    server.releaseHeld();
#endif
}

// The wizard needs a display: without one it says so and ends with status 2, never with an abort and
// a crash report for the next start to announce.
void tst_UnattendedCheck::wizardWithoutADisplaySaysWhy()
{
#ifdef Q_OS_WIN
    QSKIP("Windows programs always have a desktop");
#else
    QTemporaryDir home;
    QProcess wrenlift;
    wrenlift.setProcessEnvironment(scriptEnvironment(home.path(), home.path()));
    QSignalSpy ended(&wrenlift, &QProcess::finished);
    wrenlift.start(QStringLiteral(WRENLIFT_PROGRAM),
                   {QStringLiteral("-VERSION:1.0"), QStringLiteral("-URL:127.0.0.1:9/pad.xml")});
    QVERIFY(ended.wait(30000));
    QCOMPARE(wrenlift.exitStatus(), QProcess::NormalExit);
    QCOMPARE(wrenlift.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(wrenlift.readAllStandardError()),
             QStringLiteral("Wrenlift: no display; use -CHECK for checks without a window\n"));
    QCOMPARE(filesBelow(home.path()), QStringList());
#endif
}

QTEST_GUILESS_MAIN(tst_UnattendedCheck)
#include "tst_UnattendedCheck.moc"
