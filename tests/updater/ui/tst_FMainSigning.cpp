// Signed updates through the real window: a publisher's key pair and signatures made by the minisign
// tool in the test, the installer and its ".minisig" served from 127.0.0.1, and what the user sees and
// what stays on disk for every kind of signature.
// Covers updater/ui/FMain.cpp and DownloadPage.cpp with updater/net/InstallerSignatureCheck.cpp behind them.
#include "tests/updater/ui/UiTestServer.h"
#include "tests/updater/ui/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// `mirror`, when given, is listed after the primary address.
QByteArray padFile(const QString& version, const QString& downloadUrl, const QString& mirror = QString())
{
    // The PAD file the window reads: %1 is the version, %2 the primary address and %3 either an
    // Additional_Download_URL_1 element or nothing. The three-argument arg() fills them in one
    // pass, so a percent sign inside an address is not replaced again. Filename_Versioned,
    // demo-setup.exe, is the name a signature's "file:" field is compared with, and the name the
    // installer gets in the store folder.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<XML_DIZ_INFO>
  <Program_Info>
    <Program_Name>Demo App</Program_Name>
    <Program_Version>%1</Program_Version>
    <File_Info><Filename_Versioned>demo-setup.exe</Filename_Versioned></File_Info>
  </Program_Info>
  <Web_Info><Download_URLs><Primary_Download_URL>%2</Primary_Download_URL>%3</Download_URLs></Web_Info>
</XML_DIZ_INFO>
)")
        .arg(version, downloadUrl,
             mirror.isEmpty() ? QString()
                              : "<Additional_Download_URL_1>" + mirror + "</Additional_Download_URL_1>")
        .toUtf8();
}

// Gives the same bytes on every call. Rows sign one result and the test serves another, and the
// resumed test signs a fresh copy, so any difference would make a good signature fail.
QByteArray installerBytes()
{
    QByteArray bytes("MZ");
    // The loop stops once the size reaches 50000: "MZ" plus 49998 bytes of i*13 cut to a char, so
    // the file is many times larger than the 5000-byte first part of the resumed download.
    for (int i = 0; bytes.size() < 50000; ++i)
        bytes += char(i * 13);
    return bytes;
}

// A publisher as its guide tells one to be: a key pair from "minisign -G", signatures from "minisign -S".
class Publisher
{
public:
    // False if the temporary folder could not be made or "minisign -G" failed. "-W" makes a key
    // without a password, so signing later needs no input.
    bool create()
    {
        return m_dir.isValid() &&
               run({"-G", "-W", "-p", m_dir.filePath("key.pub"), "-s", m_dir.filePath("key.secret")});
    }
    // The base64 line of the ".pub" file, as the options file carries it.
    QString publicKey() const
    {
        QFile pub(m_dir.filePath("key.pub"));
        // The first line of the ".pub" file is its untrusted comment and the second is the key.
        // value(1) gives an empty line for a file with fewer lines, and an unreadable file gives
        // an empty key.
        return pub.open(QIODevice::ReadOnly) ? QString::fromLatin1(pub.readAll().split('\n').value(1))
                                             : QString();
    }
    // Signs data as the file setup.exe in the key folder with the given trusted comment and
    // returns the ".minisig" text. It returns empty on any failure, which the data function checks
    // for the main signature.
    QByteArray sign(const QByteArray& data, const QString& trustedComment)
    {
        QFile file(m_dir.filePath("setup.exe"));
        // An old signature is removed first, so a failed signing cannot hand back the previous
        // row's signature. Each call overwrites setup.exe, so signatures are made one at a time.
        QFile::remove(file.fileName() + ".minisig");
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return {};
        file.close();
        if (!run({"-S", "-s", m_dir.filePath("key.secret"), "-t", trustedComment, "-m", file.fileName()}))
            return {};
        QFile signature(file.fileName() + ".minisig");
        return signature.open(QIODevice::ReadOnly) ? signature.readAll() : QByteArray();
    }

private:
    // Success needs a normal exit with code 0 within 60 s. A crash, a timeout or a program that
    // never starts counts as failure.
    bool run(const QStringList& arguments)
    {
        QProcess minisign;
        minisign.start(QStringLiteral("minisign"), arguments);
        return minisign.waitForFinished(60000) && minisign.exitStatus() == QProcess::NormalExit &&
               minisign.exitCode() == 0;
    }

    // Holds the key pair and the last signed file, and is deleted with the Publisher, so the keys
    // last as long as the test object.
    QTemporaryDir m_dir;
};

// The first sentence of lblUpdateError for every refused signature. Each row's reason is appended
// to it, which is why it ends with a space.
const QString refused = QStringLiteral(
    "The downloaded installer is not signed by the publisher of Demo App, so it was deleted. ");

} // namespace

// Drives the updater window against a local server with the publisher's key given through -KEY.
// For each signature case it checks the page shown, the label texts, the buttons, and which files
// stay in the store folder.
class tst_FMainSigning : public QObject
{
    Q_OBJECT

private slots:
    // Stops the whole run early when minisign is not on PATH, because every row needs it. Two key
    // pairs are made: the publisher's, handed to the window, and a stranger's for the "another
    // key" row.
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("minisign")).isEmpty(),
                 "minisign is not installed (scripts/install-deps.sh installs it)");
        QVERIFY(m_publisher.create());
        QVERIFY(m_stranger.create());
    }

    // Each row gives the answer served at /dl/setup.exe.minisig, the installer bytes served, and
    // the reason expected after the common sentence. A %1 in the reason stands for the signature's
    // address and is filled in by the test.
    void signatures_data()
    {
        QTest::addColumn<CannedAnswer>("signature");
        QTest::addColumn<QByteArray>("served"); // the installer as the server sends it
        QTest::addColumn<QString>("error");     // after the common start; empty: the download is offered

        const QByteArray installer = installerBytes();
        const QByteArray good = m_publisher.sign(installer, "version:2.0");
        QVERIFY(!good.isEmpty());
        auto answer = [](const QByteArray& body) {
            return CannedAnswer{200, "application/octet-stream", body};
        };
        QByteArray changedComment = good;
        // A space added to the trusted comment after signing. The file's signature still matches,
        // but the global signature over the trusted comment no longer does.
        changedComment.replace("trusted comment: version:2.0", "trusted comment: version:2.0 ");

        QTest::newRow("signed") << answer(good) << installer << "";
        QTest::newRow("signed as the guide says")
            << answer(m_publisher.sign(installer, "version:2.0.0 file:demo-setup.exe")) << installer << "";
        // The fields are tab-separated and carry a file name but no "version:" field, so the
        // signature cannot tie the installer to the offered 2.0.
        QTest::newRow("signed without a version")
            << answer(m_publisher.sign(installer, "timestamp:1700000000\tfile:demo-setup.exe\thashed"))
            << installer
            << "Its signature names no version (its trusted comment has no \"version:\" field), so it could "
               "be "
               "an older installer.";
        QTest::newRow("signed for another file")
            << answer(m_publisher.sign(installer, "version:2.0 file:old-setup.exe")) << installer
            << "It is signed as the file old-setup.exe, but the update information names it demo-setup.exe.";
        QTest::newRow("another key") << answer(m_stranger.sign(installer, "version:2.0")) << installer
                                     << "It is signed with another key than the publisher's.";
        // One NUL byte appended to the served installer, while the signature covers the original
        // bytes.
        QTest::newRow("installer changed")
            << answer(good) << installer + '\0'
            << "It is not the file that the publisher signed: it was changed or "
               "damaged.";
        QTest::newRow("trusted comment changed") << answer(changedComment) << installer
                                                 << "The trusted comment of its signature was changed after "
                                                    "signing.";
        QTest::newRow("older version replayed")
            << answer(m_publisher.sign(installer, "version:1.5")) << installer
            << "It is signed as version 1.5, but the update information offers version 2.0.";
        QTest::newRow("no signature") << CannedAnswer{404, "text/plain", "not here"} << installer
                                      << "No signature could be fetched from %1. HTTP error 404 occurred.";
        QTest::newRow("garbage") << answer("untrusted comment: x\nnot base64\n") << installer
                                 << "What %1 sent is not a minisign signature.";
        // A good signature followed by 1 MiB (1 << 20 bytes) of spaces is refused with the same
        // text as garbage.
        QTest::newRow("huge") << answer(good + QByteArray(1 << 20, ' ')) << installer
                              << "What %1 sent is not a minisign signature.";
    }

    void signatures()
    {
        QFETCH(CannedAnswer, signature);
        QFETCH(QByteArray, served);
        QFETCH(QString, error);

        UiTestServer server;
        // The signature address in the expected errors is the installer's address with ".minisig"
        // appended, which is where this route is served.
        server.answer("/pad.xml",
                      {200, "text/xml", padFile("2.0", "http://" + server.address("/dl/setup.exe"))});
        server.answer("/dl/setup.exe", {200, "application/octet-stream", served});
        server.answer("/dl/setup.exe.minisig", signature);
        QTemporaryDir store;
        // -VERSION:1.0 is older than the PAD's 2.0, so an update is offered and the download page
        // is reached.
        WindowFixture f({"-NAME:Demo App", "-VERSION:1.0", "-URL:" + server.address("/pad.xml"),
                         "-STORE:" + store.path(), "-KEY:" + m_publisher.publicKey()});
        QCOMPARE(f.activePage(), QStringLiteral("wzWelcome"));
        reachDownload(f);
        // The store file is named after Filename_Versioned, not after the "setup.exe" in the
        // download address.
        const QString setupFile = store.path() + QStringLiteral("/demo-setup.exe");

        // Accepted: the run label shows, the signature label says who signed, Finish is the only
        // button, and the stored bytes are exactly the served ones.
        if (error.isEmpty()) {
            QTRY_VERIFY(f.child<QLabel>("lblExecuteDL")->isVisible());
            QCOMPARE(f.text("lblSignatureDL"), QStringLiteral("Signed by the publisher"));
            QVERIFY(f.child<QLabel>("lblSignatureDL")->isVisible());
            QCOMPARE(f.buttons(), QStringLiteral("Finish"));
            QFile setup(setupFile);
            QVERIFY(setup.open(QIODevice::ReadOnly));
            QCOMPARE(setup.readAll(), served);
        } else {
            // Refused: the error page shows the reason, and the store folder is empty, so no
            // partial or finished installer is left behind.
            QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
            QCOMPARE(f.text("lblUpdateError"),
                     refused + error.replace("%1", "http://" + server.address("/dl/setup.exe.minisig")));
            QCOMPARE(f.buttons(), QStringLiteral("Finish"));
            QVERIFY(f.child<QLabel>("lblExecuteDL")->isHidden());
            QCOMPARE(QDir(store.path()).entryList(QDir::Files), QStringList()); // nothing left to run
        }
        // In both outcomes the signature is requested exactly once, with the updater's own
        // User-Agent.
        QCOMPARE(server.requests("/dl/setup.exe.minisig"), 1);
        QCOMPARE(server.lastUserAgent(), QByteArray("Wrenlift"));
        // The signature's temporary copy is gone; the temporary PAD file is all that is left there.
        QCOMPARE(QDir(f.folder()).entryList({"*.minisig"}, QDir::Files), QStringList());
    }

    // Mirrors are safe: whoever serves the file, only the publisher's signature lets it through.
    void mirroredDownloads_data()
    {
        QTest::addColumn<QByteArray>("mirrored");           // what the mirror serves as the installer
        QTest::addColumn<CannedAnswer>("mirrorSignature");  // beside the mirror's installer
        QTest::addColumn<CannedAnswer>("primarySignature"); // beside the primary address, which is down
        QTest::addColumn<QString>("error");

        const QByteArray installer = installerBytes();
        const CannedAnswer good{200, "application/octet-stream", m_publisher.sign(installer, "version:2.0")};
        const CannedAnswer missing{404, "text/plain", "not here"};
        QTest::newRow("signed beside the mirror") << installer << good << missing << "";
        QTest::newRow("signed beside the primary address") << installer << missing << good << "";
        // Both signatures are the publisher's, but the mirror serves extra bytes, so the installer
        // is refused.
        QTest::newRow("the mirror's installer changed")
            << installer + "payload" << good << good
            << "It is not the file that the publisher signed: it was changed or damaged.";
    }
    // The primary address answers 503, so the installer comes from the mirror. Whether the
    // publisher's signature sits beside the mirror or only beside the primary address, it is
    // accepted.
    void mirroredDownloads()
    {
        QFETCH(QByteArray, mirrored);
        QFETCH(CannedAnswer, mirrorSignature);
        QFETCH(CannedAnswer, primarySignature);
        QFETCH(QString, error);

        UiTestServer server;
        server.answer("/pad.xml",
                      {200, "text/xml",
                       padFile("2.0", server.address("/dl/setup.exe"), server.address("/mirror/setup.exe"))});
        server.answer("/dl/setup.exe", {503, "text/plain", "busy"});
        server.answer("/dl/setup.exe.minisig", primarySignature);
        server.answer("/mirror/setup.exe", {200, "application/octet-stream", mirrored});
        server.answer("/mirror/setup.exe.minisig", mirrorSignature);
        QTemporaryDir store;
        WindowFixture f({"-NAME:Demo App", "-VERSION:1.0", "-URL:" + server.address("/pad.xml"),
                         "-STORE:" + store.path(), "-KEY:" + m_publisher.publicKey()});
        reachDownload(f);
        if (error.isEmpty()) {
            QTRY_VERIFY(f.child<QLabel>("lblExecuteDL")->isVisible());
            QCOMPARE(f.text("lblSignatureDL"), QStringLiteral("Signed by the publisher"));
            QCOMPARE(QDir(store.path()).entryList(QDir::Files), QStringList{"demo-setup.exe"});
        } else {
            QTRY_COMPARE(f.activePage(), QStringLiteral("wzError"));
            QCOMPARE(f.text("lblUpdateError"), refused + error);
            QCOMPARE(QDir(store.path()).entryList(QDir::Files), QStringList());
        }
        // The mirror's ".minisig" is asked for once in every row, also in the row where only the
        // primary address holds the signature.
        QCOMPARE(server.requests("/mirror/setup.exe.minisig"), 1);
    }

    // A resumed download is checked whole: a first part changed while the file lay in the store folder
    // is caught as surely as a changed transfer.
    void resumedDownloads_data()
    {
        QTest::addColumn<bool>("changeFirstPart");
        QTest::newRow("resumed") << false;
        QTest::newRow("first part changed before resuming") << true;
    }
    // A first window is cancelled once the partial file has 5000 bytes. A second window then
    // resumes from there, and the signature is checked over the whole joined file.
    void resumedDownloads()
    {
        QFETCH(bool, changeFirstPart);
        const QByteArray installer = installerBytes();
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        server.answer("/setup.exe.minisig",
                      {200, "application/octet-stream", m_publisher.sign(installer, "version:2.0")});
        server.answer("/setup.exe",
                      {200, "application/octet-stream", installer, true, 5000, false, "\"v1\""});
        QTemporaryDir store;
        const QStringList arguments{"-NAME:Demo App", "-VERSION:1.0", "-URL:" + server.address("/pad.xml"),
                                    "-STORE:" + store.path(), "-KEY:" + m_publisher.publicKey()};
        // The name the installer has while it is being downloaded; it is renamed only when
        // accepted.
        const QString partial = store.filePath(QStringLiteral("demo-setup.exe.wl!"));
        {
            WindowFixture first(arguments);
            reachDownload(first);
            QTRY_COMPARE(QFileInfo(partial).size(), 5000);
            first.press("btnCancel");
        }
        if (changeFirstPart) {
            QFile file(partial);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Offset 100 lies inside the first 5000 bytes, which the second run never downloads
            // again.
            QVERIFY(file.seek(100));
            QCOMPARE(file.write("X"), 1);
        }
        // A new answer for the second run; it serves the same bytes with the same "\"v1\"" value
        // as before.
        server.answer("/setup.exe",
                      {200, "application/octet-stream", installer, true, -1, false, "\"v1\"", true});

        WindowFixture second(arguments);
        reachDownload(second);
        if (changeFirstPart) {
            QTRY_COMPARE(second.activePage(), QStringLiteral("wzError"));
            QCOMPARE(second.text("lblUpdateError"),
                     refused + "It is not the file that the publisher signed: it was changed or damaged.");
            QCOMPARE(QDir(store.path()).entryList(QDir::Files), QStringList());
        } else {
            QTRY_VERIFY(second.child<QLabel>("lblExecuteDL")->isVisible());
            QCOMPARE(second.text("lblSignatureDL"), QStringLiteral("Signed by the publisher"));
            QFile setup(store.filePath(QStringLiteral("demo-setup.exe")));
            QVERIFY(setup.open(QIODevice::ReadOnly));
            QCOMPARE(setup.readAll(), installer);
        }
        // The second run asked only for the rest, so only a check of the whole file can catch the
        // byte changed on disk.
        QCOMPARE(server.lastRange("/setup.exe"), QByteArray("bytes=5000-"));
    }

    // Without -KEY no signature is fetched, the installer is offered, and the signature label
    // stays hidden.
    void withoutKeyNothingIsFetched()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes()});
        QTemporaryDir store;
        WindowFixture f({"-VERSION:1.0", "-URL:" + server.address("/pad.xml"), "-STORE:" + store.path()});
        reachDownload(f);
        QTRY_VERIFY(f.child<QLabel>("lblExecuteDL")->isVisible());
        QVERIFY(f.child<QLabel>("lblSignatureDL")->isHidden());
        QCOMPARE(server.requests("/setup.exe.minisig"), 0);
    }

    void cancelWhileTheSignatureIsFetched()
    {
        UiTestServer server;
        server.answer("/pad.xml", {200, "text/xml", padFile("2.0", server.address("/setup.exe"))});
        server.answer("/setup.exe", {200, "application/octet-stream", installerBytes()});
        // Held open after a few bytes: the check stays running.
        server.answer("/setup.exe.minisig",
                      {200, "application/octet-stream", QByteArray(300, 'a'), true, 10});
        QTemporaryDir store;
        WindowFixture f({"-VERSION:1.0", "-URL:" + server.address("/pad.xml"), "-STORE:" + store.path(),
                         "-KEY:" + m_publisher.publicKey()});
        reachDownload(f);
        // Waits until the signature request has reached the server, so the Cancel below falls
        // inside the check.
        QTRY_COMPARE(server.requests("/setup.exe.minisig"), 1);
        QCOMPARE(f.text("lblSignatureDL"), QStringLiteral("Checking the publisher's signature..."));
        QCOMPARE(f.buttons(), QStringLiteral("Cancel"));
        QVERIFY(f.child<QLabel>("lblExecuteDL")->isHidden());
        f.press("btnCancel");
        // Compared without waiting: the Cancel itself switches to the error page.
        QCOMPARE(f.activePage(), QStringLiteral("wzError"));
        QCOMPARE(f.text("lblUpdateError"), QStringLiteral("Update was aborted by user."));
        QCOMPARE(f.quits(), 1);
        // Never offered: the installer keeps its partial name, for the next run to replace.
        QCOMPARE(QDir(store.path()).entryList(QDir::Files), QStringList{"demo-setup.exe.wl!"});
    }

private:
    // Next on the welcome page starts the PAD check. The test waits for the update label, and the
    // second Next must open the download page at once.
    static void reachDownload(WindowFixture& f)
    {
        f.press("btnNext");
        QTRY_VERIFY(f.child<QLabel>("lblUpdateAvailable")->isVisible());
        f.press("btnNext");
        QCOMPARE(f.activePage(), QStringLiteral("wzDownload"));
    }

    // Both key pairs are made in initTestCase and live until the test object is destroyed, so
    // every data row signs with the same keys.
    Publisher m_publisher;
    Publisher m_stranger;
};

QTEST_MAIN(tst_FMainSigning)
#include "tst_FMainSigning.moc"
