// qvx-cli as people use it: exit codes, failed paths on standard output, the log export, Ctrl+C.
#include "QvxVersion.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runCli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(QVX_CLI_PROGRAM), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

void writeFile(const QString& path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(size, 'q')) == size);
}

QSet<QByteArray> lineSet(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    return {lines.begin(), lines.end()};
}

} // namespace

class tst_QvxCli : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_good; // good/  a.txt(100) empty.bin(0) sub/b.bin(40000)
    QString m_bad;  // bad/   ok.txt(10) dangling -> missing  sub/mem -> /proc/self/mem

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_good = m_dir.filePath(QStringLiteral("good"));
        QVERIFY(QDir().mkpath(m_good + QStringLiteral("/sub")));
        writeFile(m_good + QStringLiteral("/a.txt"), 100);
        writeFile(m_good + QStringLiteral("/empty.bin"), 0);
        writeFile(m_good + QStringLiteral("/sub/b.bin"), 40000);

        m_bad = m_dir.filePath(QStringLiteral("bad"));
        QVERIFY(QDir().mkpath(m_bad + QStringLiteral("/sub")));
        writeFile(m_bad + QStringLiteral("/ok.txt"), 10);
        QVERIFY(QFile::link(QStringLiteral("missing"), m_bad + QStringLiteral("/dangling")));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), m_bad + QStringLiteral("/sub/mem")));
    }

    void exitCodesAndOutput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");

        QTest::newRow("every file read") << QStringList{m_good} << 0 << QByteArray()
                                         << QByteArray("Scan complete: 3 / 3 files, 39 KB / 39 KB, ");
        QTest::newRow("quiet") << QStringList{QStringLiteral("--quiet"), m_good} << 0 << QByteArray()
                               << QByteArray();
        QTest::newRow("folder missing")
            << QStringList{m_dir.filePath(QStringLiteral("nowhere"))} << 2 << QByteArray()
            << QByteArray("Selected folder is invalid or does not exist.\n");
        QTest::newRow("a file is no folder")
            << QStringList{m_good + QStringLiteral("/a.txt")} << 2 << QByteArray()
            << QByteArray("Selected folder is invalid or does not exist.\n");
        QTest::newRow("empty folder text") << QStringList{QString()} << 2 << QByteArray()
                                           << QByteArray("Selected folder is invalid or does not exist.\n");
        QTest::newRow("no folder") << QStringList{} << 2 << QByteArray()
                                   << QByteArray("qvx-cli: no FOLDER given\n");
        QTest::newRow("two folders") << QStringList{m_good, m_bad} << 2 << QByteArray()
                                     << QByteArray("qvx-cli: more than one FOLDER given\n");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast"), m_good} << 2 << QByteArray()
                                        << QByteArray("qvx-cli: unknown option '--fast'\n");
        QTest::newRow("export without folder") << QStringList{m_good, QStringLiteral("--export")} << 2
                                               << QByteArray() << QByteArray("needs a FOLDER");
        QTest::newRow("export folder missing")
            << QStringList{QStringLiteral("--export"), m_dir.filePath(QStringLiteral("nowhere")), m_bad} << 2
            << QByteArray() << QByteArray("Export folder is invalid or does not exist.\n");
        QTest::newRow("help") << QStringList{QStringLiteral("--help"), QStringLiteral("--fast")} << 0
                              << QByteArray("Usage: qvx-cli [options] FOLDER\n") << QByteArray();
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                                 << QByteArray("qvx-cli " QVX_VERSION_TEXT "\n") << QByteArray();
        QTest::newRow("a folder named like an option, after --")
            << QStringList{QStringLiteral("--"), QStringLiteral("-nowhere")} << 2 << QByteArray()
            << QByteArray("Selected folder is invalid or does not exist.\n");
    }

    void exitCodesAndOutput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);

        const Run run = runCli(arguments);
        QCOMPARE(run.exitCode, exitCode);
        if (out.isEmpty())
            QCOMPARE(run.out, QByteArray());
        else
            QVERIFY2(run.out.startsWith(out), run.out.constData());
        if (err.isEmpty())
            QCOMPARE(run.err, QByteArray());
        else
            QVERIFY2(run.err.contains(err), run.err.constData());
    }

    // Standard output holds the failed paths and nothing else, joined to the folder as typed.
    void failedPathsOnStandardOutput()
    {
        const QString typed = m_bad + QLatin1Char('/');
        const Run run = runCli({typed});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.endsWith('\n'));
        QCOMPARE(run.out.count('\n'), 2);
        QCOMPARE(lineSet(run.out.chopped(1)),
                 (QSet<QByteArray>{QFile::encodeName(typed + QStringLiteral("dangling")),
                                   QFile::encodeName(typed + QStringLiteral("sub/mem"))}));
        // The dangling link is never opened; the link to /proc/self/mem opens and then fails.
        QVERIFY2(run.err.contains("Scan complete: 2 / 3 files, ") && run.err.contains(", failures: 2\n"),
                 run.err.constData());
    }

    void exportWritesTheWindowsLogFile()
    {
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        const QDateTime before = QDateTime::currentDateTime();
        const Run run = runCli({QStringLiteral("--quiet"), QStringLiteral("--export"), logs.path(), m_bad});
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QByteArray());

        const QStringList files = QDir(logs.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString name = files.first();
        const QSet<QString> possible{
            QStringLiteral("Quorvex Log %1.txt").arg(before.toString("yyyyMMddHHmm")),
            QStringLiteral("Quorvex Log %1.txt").arg(after.toString("yyyyMMddHHmm"))};
        QVERIFY2(possible.contains(name), qPrintable(name));

        QFile file(QDir(logs.path()).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        QVERIFY(data.endsWith("\r\n"));
        QCOMPARE(data.count('\n'), data.count("\r\n"));
        const QList<QByteArray> lines = data.chopped(2).split('\n');
        QCOMPARE(lines.size(), 7);
        QVERIFY(lines[0].startsWith("Quorvex log as at "));
        QCOMPARE(lines[1], QByteArray("\r"));
        QCOMPARE(lines[2], QFile::encodeName(QStringLiteral("Folder scanned : ") + m_bad) + "\r");
        QCOMPARE(lines[3], QByteArray("Failures       : 2\r"));
        QCOMPARE(lines[4], QByteArray("\r"));
        // The paths in the order they were printed.
        QCOMPARE(lines[5] + '\n' + lines[6] + "\r\n", QByteArray(run.out).replace("\n", "\r\n"));
    }

    // Names are bytes on Linux: one that is not valid UTF-8 and holds a line end is printed and
    // exported as it is; with --null it ends with NUL, so a reader can still tell it apart.
    void oddNamesArePrintedAndExportedExactly()
    {
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        const QString root = m_dir.filePath(QStringLiteral("odd"));
        QVERIFY(QDir().mkpath(root));
        const QByteArray failing = QFile::encodeName(root) + "/caf\xe9\nline, 1";
        QVERIFY(::symlink("missing", failing.constData()) == 0);
        // QTemporaryDir cannot remove a name that is not valid UTF-8.
        const auto removeLink = qScopeGuard([&failing] { ::unlink(failing.constData()); });

        const Run run = runCli({QStringLiteral("--null"), QStringLiteral("--quiet"),
                                QStringLiteral("--export"), logs.path(), root});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, failing + '\0');
        const QStringList files = QDir(logs.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(QDir(logs.path()).filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith("\r\n\r\n" + failing + "\r\n"));
    }

    void exportWithoutFailuresWritesNothing()
    {
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        const Run run = runCli({QStringLiteral("--export"), logs.path(), m_good});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains("Nothing to export.\n"), run.err.constData());
        QCOMPARE(QDir(logs.path()).entryList(QDir::Files), QStringList());
    }

    // A failure is on standard output while the scan still runs; the signal then stops the scan
    // inside a file far too large to finish first, and the summary still comes.
    void interruptStopsTheScan_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("termination request") << int(SIGTERM);
    }

    void interruptStopsTheScan()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Breadth-first: the dangling link in the root is met before the folder with the big file.
        QVERIFY(QFile::link(QStringLiteral("missing"), dir.filePath(QStringLiteral("dangling"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString big = dir.filePath(QStringLiteral("sub/huge.bin"));
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(1) << 40)); // 1 TiB of holes: reads zeros for minutes
        }

        QProcess process;
        process.start(QStringLiteral(QVX_CLI_PROGRAM), {dir.path()});
        QVERIFY(process.waitForStarted());
        QByteArray out;
        QTRY_COMPARE_WITH_TIMEOUT(out += process.readAllStandardOutput(),
                                  QFile::encodeName(dir.filePath(QStringLiteral("dangling"))) + '\n', 20000);
        // Wait until the big file is open, then interrupt.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(process.processId());
        const auto bigFileOpen = [&] {
            const QDir fdDir(fds);
            for (const QString& fd : fdDir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                if (QFile::symLinkTarget(fdDir.filePath(fd)) == big)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(bigFileOpen(), 20000);
        QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);

        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(err.startsWith("Scan stopped: 1 / 2 files, ") && err.endsWith(", failures: 1\n"),
                 err.constData());
    }
};

QTEST_GUILESS_MAIN(tst_QvxCli)
#include "tst_QvxCli.moc"
