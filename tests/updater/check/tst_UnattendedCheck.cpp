// "Wrenlift -CHECK" as a script meets it: the real program, started with no display at all, against a
// server of the test's own; what it prints and its exit status.
#include "tests/updater/net/TestHttpServer.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

namespace {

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

QTEST_GUILESS_MAIN(tst_UnattendedCheck)
#include "tst_UnattendedCheck.moc"
