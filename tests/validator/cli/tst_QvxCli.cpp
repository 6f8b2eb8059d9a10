// qvx-cli as people use it: exit codes, failed paths on standard output, the log export, Ctrl+C.
// Covers validator/cli/main.cpp, ConsoleScan.cpp, ConsoleFigures.cpp, CliLogExport.cpp, CatalogueCli.cpp and
// Console_posix.cpp of validator/cli, through the built program.
#include "QvxVersion.h"
#include "tests/support/ScopedMount.h"
#include "tests/support/TestFileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// Outcome of one run of the built program: its exit code and everything it wrote to each stream.
// The default exitCode of -1 is what runCli leaves when the run did not end normally, and no row
// or test expects -1.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the program named by QVX_CLI_PROGRAM and waits up to 60 s for it. If it does not finish
// in time, or ends by a signal, the result is an empty Run with exitCode -1, so any exit-code
// comparison fails. Both streams are read only after the program has finished.
Run runCli(const QStringList& arguments, const QString& workingDirectory = {})
{
    QProcess process;
    // An empty directory leaves the child in the test's own working directory.
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    // The arguments are passed as they are, with no shell, so names with spaces, tabs or line ends
    // reach the program unchanged.
    process.start(QStringLiteral(QVX_CLI_PROGRAM), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Creates or truncates the file and fills it with size bytes of 'q'. A failed check records the
// failure and returns from this helper only; the calling test carries on.
void writeFile(const QString& path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(size, 'q')) == size);
}

// What the process has read so far (the read calls' bytes, from /proc), or -1 once it is gone.
qint64 bytesReadBy(qint64 pid)
{
    // Cannot be opened once the process has exited, which the caller reads as -1.
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // The line looks like "rchar: 12345"; the prefix is 7 bytes, so mid(7) leaves the number.
    // rchar counts bytes returned by read-like calls, whether or not they came from the disk.
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    return -1;
}

// Each thread of the process as its I/O class (the kernel's IOPRIO_CLASS_*) and nice value; a thread
// that ends meanwhile is left out.
struct ThreadPriority
{
    int ioClass = 0;
    int nice = 0;
};
// Lists /proc/PID/task, which has one entry per thread named by its thread id. It asks each thread
// for its I/O priority and its nice value.
std::vector<ThreadPriority> threadPriorities(qint64 pid)
{
    std::vector<ThreadPriority> threads;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const int tid = task.toInt();
        // IOPRIO_WHO_PROCESS. Given a thread id, it addresses that single thread.
        constexpr int WhoProcess = 1;
        // The result packs the class above bit 13 and the level below it. For example, the idle
        // class 3 at level 0 is 24576, and 24576 >> 13 gives 3.
        const long io = syscall(SYS_ioprio_get, WhoProcess, tid);
        // Cleared because getpriority can legitimately return -1. Only errno tells a failure
        // apart, for example a thread that exited between the listing and this call.
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        // A thread that vanished fails one of the two calls and is skipped rather than reported.
        if (io >= 0 && errno == 0)
            threads.push_back({static_cast<int>(io >> 13), nice});
    }
    return threads;
}

// Lines as an unordered set: duplicates collapse, and a trailing line end adds one empty element.
// Callers either chop the last line end first or only look lines up.
QSet<QByteArray> lineSet(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    return {lines.begin(), lines.end()};
}

} // namespace

// Runs the command-line program as a child process and judges it by exit code, streams and written
// files. The two trees in m_dir are built once and only read. Tests that need other contents make
// their own temporary folder, a FUSE test tree or a mount.
class tst_QvxCli : public QObject
{
    Q_OBJECT

private:
    // Holds both shared trees and is removed with the test object.
    QTemporaryDir m_dir;
    // 100 + 0 + 40000 = 40100 bytes, which the summary shows as 39 KB (40100 / 1024 ≈ 39.2).
    QString m_good; // good/  a.txt(100) empty.bin(0) sub/b.bin(40000)
    // Three entries are found. Only ok.txt holds data: the dangling link cannot be opened, and
    // sub/mem opens but fails on reading.
    QString m_bad;  // bad/   ok.txt(10) dangling -> missing  sub/mem -> /proc/self/mem

private slots:
    // Runs once before every other test function, so each of them sees the same two trees.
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
        // The relative target is resolved inside bad/, where no entry "missing" exists.
        QVERIFY(QFile::link(QStringLiteral("missing"), m_bad + QStringLiteral("/dangling")));
        // Opened by the scanner, /proc/self/mem is the scanner's own memory. Its first read, at
        // offset 0, fails with EIO.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), m_bad + QStringLiteral("/sub/mem")));
    }

    // Each row gives the arguments, the exit code, a prefix that standard output must start with,
    // and a piece that standard error must contain. An empty expectation means that stream must be
    // empty. In the rows, 0 means every file was read, 1 means failures, and 2 means the arguments
    // or a destination were refused.
    void exitCodesAndOutput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");

        // The empty file counts among the three files read. The row stops at the comma, before
        // whatever the summary prints next.
        QTest::newRow("every file read") << QStringList{m_good} << 0 << QByteArray()
                                         << QByteArray("Scan complete: 3 / 3 files, 39 KB / 39 KB, ");
        // --quiet drops the summary, and with no failures both streams stay empty.
        QTest::newRow("quiet") << QStringList{QStringLiteral("--quiet"), m_good} << 0 << QByteArray()
                               << QByteArray();
        QTest::newRow("folder missing")
            << QStringList{m_dir.filePath(QStringLiteral("nowhere"))} << 2 << QByteArray()
            << QByteArray("Selected folder is invalid or does not exist.\n");
        QTest::newRow("a file is no folder")
            << QStringList{m_good + QStringLiteral("/a.txt")} << 2 << QByteArray()
            << QByteArray("Selected folder is invalid or does not exist.\n");
        // An empty argument is taken as a folder and refused as one, unlike a missing argument.
        QTest::newRow("empty folder text") << QStringList{QString()} << 2 << QByteArray()
                                           << QByteArray("Selected folder is invalid or does not exist.\n");
        QTest::newRow("no folder") << QStringList{} << 2 << QByteArray()
                                   << QByteArray("qvx-cli: no FOLDER given\n");
        QTest::newRow("two folders") << QStringList{m_good, m_bad} << 2 << QByteArray()
                                     << QByteArray("qvx-cli: more than one FOLDER given\n");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast"), m_good} << 2 << QByteArray()
                                        << QByteArray("qvx-cli: unknown option '--fast'\n");
        // --export given last has no value to take, so it is a usage error rather than an export.
        QTest::newRow("export without folder") << QStringList{m_good, QStringLiteral("--export")} << 2
                                               << QByteArray() << QByteArray("needs a FOLDER");
        // Although m_bad would give failures, the missing export folder is refused first. The exit
        // code is 2 and standard output stays empty.
        QTest::newRow("export folder missing")
            << QStringList{QStringLiteral("--export"), m_dir.filePath(QStringLiteral("nowhere")), m_bad} << 2
            << QByteArray() << QByteArray("Export folder is invalid or does not exist.\n");
        // --help is honoured even though an unknown option follows it: exit 0, with usage on
        // standard output.
        QTest::newRow("help") << QStringList{QStringLiteral("--help"), QStringLiteral("--fast")} << 0
                              << QByteArray("Usage: qvx-cli [options] FOLDER\n") << QByteArray();
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                                 << QByteArray("qvx-cli " QVX_VERSION_TEXT "\n") << QByteArray();
        QTest::newRow("from the cache, one file at a time")
            << QStringList{QStringLiteral("--cached"), QStringLiteral("--jobs"), QStringLiteral("1"), m_good}
            << 0 << QByteArray() << QByteArray("Scan complete: 3 / 3 files, 39 KB / 39 KB, ");
        // The "=" form of --jobs. The dangling link sits at the top of m_bad, so its path is
        // printed before sub/mem.
        QTest::newRow("many at a time, written with =")
            << QStringList{QStringLiteral("--jobs=64"), m_bad} << 1
            << QByteArray(m_bad.toUtf8() + "/dangling\n") << QByteArray(", failures: 2\n");
        QTest::newRow("-j") << QStringList{QStringLiteral("-j"), QStringLiteral("3"), m_good} << 0
                            << QByteArray() << QByteArray("Scan complete: 3 / 3 files");
        // "0" and "257" are outside 1..256, "x" is not a number, "-2" is negative, and the last
        // value overflows. All five get the same message.
        for (const char* bad : {"0", "x", "-2", "257", "1000000000000"})
            QTest::newRow(qPrintable(QStringLiteral("--jobs %1").arg(QLatin1String(bad))))
                << QStringList{QStringLiteral("--jobs"), QLatin1String(bad), m_good} << 2 << QByteArray()
                << QByteArray("qvx-cli: option '--jobs' needs a number of readers from 1 to 256\n");
        QTest::newRow("--jobs without a number")
            << QStringList{m_good, QStringLiteral("--jobs")} << 2 << QByteArray()
            << QByteArray("qvx-cli: option '--jobs' needs a number of readers from 1 to 256\n");
        QTest::newRow("metrics without a file") << QStringList{m_good, QStringLiteral("--metrics")} << 2
                                                << QByteArray() << QByteArray("needs a FILE");
        // The destinations are checked before the scan: nothing is read, no failure listed.
        QTest::newRow("metrics folder missing")
            << QStringList{QStringLiteral("--metrics"), m_dir.filePath(QStringLiteral("nowhere/q.prom")),
                           m_bad}
            << 2 << QByteArray() << QByteArray("Unable to write the metrics file ");
        QTest::newRow("reasons and json together")
            << QStringList{QStringLiteral("--reasons"), QStringLiteral("--json"), m_good} << 2 << QByteArray()
            << QByteArray("qvx-cli: options '--reasons' and '--json' exclude each other\n");
        // An exponent, a negative value, anything over 3600, a second decimal point, and an empty
        // value after "=" are all refused alike.
        for (const char* bad : {"x", "-1", "1e3", "3601", "0.5.5", ""})
            QTest::newRow(qPrintable(QStringLiteral("--slow-read '%1'").arg(QLatin1String(bad))))
                << QStringList{QStringLiteral("--slow-read=") + QLatin1String(bad), m_good} << 2
                << QByteArray()
                << QByteArray(
                       "qvx-cli: option '--slow-read' needs a number of SECONDS up to 3600, e.g. 0.5\n");
        // With a 0.25 s threshold, the small local tree produces no warnings, so the run still
        // exits 0.
        QTest::newRow("--slow-read in seconds")
            << QStringList{QStringLiteral("--slow-read"), QStringLiteral("0.25"), m_good} << 0 << QByteArray()
            << QByteArray("Scan complete: 3 / 3 files");
        QTest::newRow("csv without a file") << QStringList{m_good, QStringLiteral("--export-csv")} << 2
                                            << QByteArray() << QByteArray("needs a FILE");
        QTest::newRow("csv folder missing")
            << QStringList{QStringLiteral("--export-csv"), m_dir.filePath(QStringLiteral("nowhere/r.csv")),
                           m_bad}
            << 2 << QByteArray() << QByteArray("Report folder is invalid or does not exist.\n");
        // --strict changes nothing when no warning was raised.
        QTest::newRow("strict without warnings") << QStringList{QStringLiteral("--strict"), m_good} << 0
                                                 << QByteArray() << QByteArray("Scan complete: 3 / 3 files");
        // "--" ends option parsing, so "-nowhere" is taken as a folder name rather than an unknown
        // option. It does not exist in the test's working directory.
        QTest::newRow("a folder named like an option, after --")
            << QStringList{QStringLiteral("--"), QStringLiteral("-nowhere")} << 2 << QByteArray()
            << QByteArray("Selected folder is invalid or does not exist.\n");
    }

    // Standard output is checked as a prefix and standard error as a contained piece, so the parts
    // of the summary that no row pins down do not matter. QVERIFY2 prints the actual output when a
    // check fails.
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
    // The monitoring file of a scan with failures: the figures node_exporter passes on, in a file that
    // Prometheus' own checker accepts.
    void metricsFileDescribesTheScan()
    {
        const QString file = m_dir.filePath(QStringLiteral("bad.prom"));
        // The run exits 1 because of the two failures; --quiet keeps the summary off standard
        // error.
        const Run run = runCli({QStringLiteral("--quiet"), QStringLiteral("--metrics=") + file, m_bad});
        QCOMPARE(run.exitCode, 1);
        QFile metrics(file);
        QVERIFY(metrics.open(QIODevice::ReadOnly));
        // The file's lines are taken as a set, so their order and any HELP or TYPE lines around
        // them do not matter.
        const QSet<QByteArray> lines = lineSet(metrics.readAll());
        // Left open after the folder label, so that each metric adds either "}" or its reason
        // label. Found 3 (ok.txt, dangling, sub/mem), read 2 (ok.txt, and sub/mem, which opened),
        // 10 bytes all from ok.txt, 2 failures with one per reason.
        const QByteArray folder = "{folder=\"" + m_bad.toUtf8() + "\"";
        for (const QByteArray& line :
             {"qvx_scan_files_found" + folder + "} 3", "qvx_scan_files_read" + folder + "} 2",
              "qvx_scan_read_bytes" + folder + "} 10", "qvx_scan_failed_files" + folder + "} 2",
              "qvx_scan_failures" + folder + ",reason=\"link_target_missing\"} 1",
              "qvx_scan_failures" + folder + ",reason=\"io_error\"} 1", "qvx_scan_warnings" + folder + "} 0",
              "qvx_scan_skipped_folders" + folder + "} 0", "qvx_scan_running" + folder + "} 0",
              "qvx_scan_completed" + folder + "} 1"})
            QVERIFY2(lines.contains(line), line.constData());
        // The content checks above have already run; without promtool only the format check is
        // skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("promtool")).isEmpty())
            QSKIP("promtool is not installed (Debian package prometheus)");
        QProcess check;
        // promtool's "check metrics" reads the exposition text from standard input.
        check.setStandardInputFile(file);
        check.start(QStringLiteral("promtool"), {QStringLiteral("check"), QStringLiteral("metrics")});
        QVERIFY(check.waitForFinished(30000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput() + check.readAllStandardError());
    }

    void failedPathsOnStandardOutput()
    {
        // The trailing slash checks that paths are joined to the folder exactly as typed.
        // "/tmp/x/bad/" plus "dangling" gives "/tmp/x/bad/dangling", with no doubled slash.
        const QString typed = m_bad + QLatin1Char('/');
        const Run run = runCli({typed});
        QCOMPARE(run.exitCode, 1);
        // A final line end and exactly two line ends mean exactly two paths, each on its own line.
        QVERIFY(run.out.endsWith('\n'));
        QCOMPARE(run.out.count('\n'), 2);
        // Compared as a set, since the two failures may be printed in either order. chopped(1)
        // keeps the final line end from adding an empty element.
        QCOMPARE(lineSet(run.out.chopped(1)),
                 (QSet<QByteArray>{QFile::encodeName(typed + QStringLiteral("dangling")),
                                   QFile::encodeName(typed + QStringLiteral("sub/mem"))}));
        // The dangling link is never opened; the link to /proc/self/mem opens and then fails.
        QVERIFY2(run.err.contains("Scan complete: 2 / 3 files, ") && run.err.contains(", failures: 2\n"),
                 run.err.constData());
    }

    // --reasons: each failed path, a tab, and why; with --null both fields end with NUL, so that a
    // name holding a tab or a line end cannot shift them.
    void reasonsFollowEachPath()
    {
        // Each line is the path, a tab, and the reason text.
        const Run run = runCli({QStringLiteral("--reasons"), m_bad});
        QCOMPARE(run.exitCode, 1);
        // The link to /proc/self/mem opens, and its first read fails with EIO.
        const QSet<QByteArray> lines = lineSet(run.out.chopped(1));
        // Exactly two failure lines; nothing else is written to standard output.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.contains(QFile::encodeName(m_bad) + "/dangling\tlink target missing"));
        const QByteArray mem = QFile::encodeName(m_bad) + "/sub/mem\t";
        // Only "I/O error" is required on the sub/mem line, not its whole text.
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [&](const QByteArray& line) {
                                 return line.startsWith(mem) && line.contains("I/O error");
                             }),
                 run.out.constData());

        // "-0" selects the NUL-terminated form here. Two failures with two fields each give
        // exactly four NUL bytes.
        const Run nul = runCli({QStringLiteral("--reasons"), QStringLiteral("-0"), m_bad});
        QCOMPARE(nul.exitCode, 1);
        QCOMPARE(nul.out.count('\0'), 4);
        QVERIFY2(
            nul.out.contains(QFile::encodeName(m_bad) + "/dangling" + '\0' + "link target missing" + '\0'),
            nul.out.constData());
    }

    // --json: one object per failure as found, the summary last; every line is JSON on its own.
    void jsonDescribesEachFindingAndTheScan()
    {
        // --quiet keeps standard error empty; every object goes to standard output.
        const Run run = runCli({QStringLiteral("--json"), QStringLiteral("--quiet"), m_bad});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.endsWith('\n'));
        QList<QJsonObject> objects;
        // Each line is parsed on its own: a line that is not a complete object on its own fails
        // here.
        for (const QByteArray& line : run.out.chopped(1).split('\n')) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), line.constData());
            objects << document.object();
        }
        // Two findings and one summary.
        QCOMPARE(objects.size(), 3);
        // Keyed by path, because the two findings may come in either order.
        QMap<QString, QJsonObject> findings;
        for (const QJsonObject& finding : objects.mid(0, 2)) {
            QCOMPARE(finding.value(QLatin1String("type")).toString(), QStringLiteral("finding"));
            QCOMPARE(finding.value(QLatin1String("kind")).toString(), QStringLiteral("failure"));
            // path_bytes is left out when the name is valid UTF-8; the next test covers a name
            // that is not.
            QVERIFY(!finding.contains(QLatin1String("path_bytes")));
            findings.insert(finding.value(QLatin1String("path")).toString(), finding);
        }
        const QJsonObject dangling = findings.value(m_bad + QStringLiteral("/dangling"));
        QCOMPARE(dangling.value(QLatin1String("reason")).toString(), QStringLiteral("link_target_missing"));
        QCOMPARE(dangling.value(QLatin1String("reason_text")).toString(),
                 QStringLiteral("link target missing"));
        const QJsonObject mem = findings.value(m_bad + QStringLiteral("/sub/mem"));
        QCOMPARE(mem.value(QLatin1String("reason")).toString(), QStringLiteral("io_error"));
        // system_error carries the raw errno number from the failed read.
        QCOMPARE(mem.value(QLatin1String("system_error")).toInt(), EIO);

        const QJsonObject summary = objects.last();
        QCOMPARE(summary.value(QLatin1String("type")).toString(), QStringLiteral("summary"));
        QCOMPARE(summary.value(QLatin1String("folder")).toString(), m_bad);
        QCOMPARE(summary.value(QLatin1String("files_found")).toInt(), 3);
        QCOMPARE(summary.value(QLatin1String("files_read")).toInt(), 2);
        QCOMPARE(summary.value(QLatin1String("bytes_read")).toInt(), 10);
        QCOMPARE(summary.value(QLatin1String("failures")).toInt(), 2);
        // Compared as a whole object, so no other reason may appear with a count.
        QCOMPARE(summary.value(QLatin1String("failures_by_reason")).toObject(),
                 (QJsonObject{{QStringLiteral("link_target_missing"), 1}, {QStringLiteral("io_error"), 1}}));
        QCOMPARE(summary.value(QLatin1String("warnings")).toInt(), 0);
        QCOMPARE(summary.value(QLatin1String("completed")).toBool(), true);
        // exit_status repeats the code the process exits with, as checked above.
        QCOMPARE(summary.value(QLatin1String("exit_status")).toInt(), 1);
    }

    // A name that is no valid UTF-8, with a line end, a comma and quotes: JSON carries its exact bytes
    // beside a readable form, the CSV quotes it and carries the bytes too.
    void machineOutputKeepsOddNamesExactly()
    {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString root = m_dir.filePath(QStringLiteral("odd-json"));
        QVERIFY(QDir().mkpath(root));
        // The byte 0xE9 does not form valid UTF-8 here. The line end, quotes and comma test both
        // the JSON escaping and the CSV quoting.
        const QByteArray failing = QFile::encodeName(root) + "/caf\xe9\n\"line\", 1";
        // A name that is valid UTF-8 but needs CSV quoting for its comma, quotes and line end.
        const QByteArray quoted = QFile::encodeName(root) + "/a, \"b\"\nc";
        // Made with ::symlink from raw bytes, which a QString-based call could not carry. The
        // relative target "missing" makes each entry fail as link_target_missing.
        QVERIFY(::symlink("missing", failing.constData()) == 0);
        QVERIFY(::symlink("missing", quoted.constData()) == 0);
        // The links are removed when the test ends, so that the invalid name is not left under
        // m_dir.
        const auto removeLinks = qScopeGuard([&] {
            ::unlink(failing.constData());
            ::unlink(quoted.constData());
        });
        const QString csv = out.filePath(QStringLiteral("report.csv"));

        const Run run = runCli({QStringLiteral("--json"), QStringLiteral("--export-csv"), csv, root});
        QCOMPARE(run.exitCode, 1);
        QByteArrayList exact;
        // Recovers each finding's exact bytes: it decodes the hex in path_bytes when present, and
        // otherwise takes the path's UTF-8.
        for (const QByteArray& line : run.out.chopped(1).split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value(QLatin1String("type")).toString() != QLatin1String("finding"))
                continue;
            const QString hex = object.value(QLatin1String("path_bytes")).toString();
            exact << (hex.isEmpty() ? object.value(QLatin1String("path")).toString().toUtf8()
                                    : QByteArray::fromHex(hex.toLatin1()));
        }
        // Both lists are sorted, so the order in which findings were printed does not matter.
        std::sort(exact.begin(), exact.end());
        QByteArrayList expected{failing, quoted};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(exact, expected);
        // The CSV path is announced on standard error.
        QVERIFY2(run.err.contains("Report saved as " + QFile::encodeName(csv)), run.err.constData());

        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.startsWith("path,kind,reason_code,reason,offset,unreadable_bytes,unreadable_ranges,"
                                 "system_text,path_bytes\r\n"),
                 text.constData());
        // The quoted name: the field is enclosed in quotes, inner quotes are doubled, and the line
        // end stays inside. The offset and range columns are empty, the system text is ENOENT's,
        // and path_bytes is empty because the name is valid UTF-8.
        QVERIFY2(text.contains("\"" + QFile::encodeName(root) +
                               "/a, \"\"b\"\"\nc\",failure,link_target_missing,"
                               "link target missing,,,,No such file or directory,\r\n"),
                 text.constData());
        // Only the tail of the invalid name's row is pinned. path_bytes holds the hex of every
        // byte of the name.
        QVERIFY2(
            text.contains(",failure,link_target_missing,link target missing,,,,No such file or directory," +
                          failing.toHex() + "\r\n"),
            text.constData());
        // A round trip through QString::fromUtf8 is exact only for valid UTF-8, so no raw 0xE9
        // byte reached the CSV.
        QVERIFY(QString::fromUtf8(text).toUtf8() == text); // nothing but UTF-8
    }

    // A device that fails: the read error's offset reaches the JSON and the CSV, each file once.
    void readErrorsGiveTheirOffset()
    {
        // An empty reason means the FUSE test file system can be used here.
        const std::string reason = qvx::test::TestFileSystem::unavailableReason();
        if (!reason.empty())
            QSKIP(reason.c_str());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // From the assertions below: ok.bin reads fine; bad.bin (4 MiB) fails with EIO at 2 MiB;
        // noopen.bin fails to open.
        qvx::test::TestFileSystem tree(
            QFile::encodeName(dir.filePath(QStringLiteral("fuse"))).toStdString(),
            {"ok.bin:1000", "bad.bin:4194304:eio:2097152", "noopen.bin:10:noopen"});
        QVERIFY(tree.mounted());
        const QString root = QString::fromStdString(tree.root().string());
        const QString csv = dir.filePath(QStringLiteral("report.csv"));

        const Run run = runCli(
            {QStringLiteral("--json"), QStringLiteral("--quiet"), QStringLiteral("--export-csv"), csv, root});
        QCOMPARE(run.exitCode, 1);
        QMap<QString, QJsonObject> findings;
        QJsonObject summary;
        // The summary is set aside and every other line is taken as a finding.
        for (const QByteArray& line : run.out.chopped(1).split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value(QLatin1String("type")).toString() == QLatin1String("summary")) {
                summary = object;
                continue;
            }
            const QString path = object.value(QLatin1String("path")).toString();
            QVERIFY2(!findings.contains(path), qPrintable(path)); // never twice
            findings.insert(path, object);
        }
        // QMap keys are sorted, so bad.bin comes before noopen.bin. ok.bin must not appear at all.
        QCOMPARE(findings.keys(), (QStringList{root + "/bad.bin", root + "/noopen.bin"}));
        const QJsonObject bad = findings.value(root + "/bad.bin");
        QCOMPARE(bad.value(QLatin1String("reason")).toString(), QStringLiteral("io_error"));
        QCOMPARE(bad.value(QLatin1String("system_error")).toInt(), EIO);
        // 2097152 is 2 MiB, a multiple of every power-of-two block size up to 2 MiB, so the offset
        // is the same whatever block size the reader uses.
        QCOMPARE(bad.value(QLatin1String("offset")).toInt(),
                 2097152); // a block boundary, whatever the block size
        QCOMPARE(findings.value(root + "/noopen.bin").value(QLatin1String("reason")).toString(),
                 QStringLiteral("io_error"));
        QCOMPARE(summary.value(QLatin1String("files_found")).toInt(), 3);
        QCOMPARE(summary.value(QLatin1String("failures_by_reason")).toObject(),
                 (QJsonObject{{QStringLiteral("io_error"), 2}}));

        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = file.readAll().split('\n');
        // Rows end in "\r\n". Splitting on '\n' leaves the "\r" on each row and one empty piece
        // after the last row.
        QCOMPARE(rows.size(), 4); // header, two rows, nothing after the last line end
        const QByteArray badRow = QFile::encodeName(root) + "/bad.bin,failure,io_error,";
        QVERIFY(std::any_of(rows.begin(), rows.end(), [&](const QByteArray& row) {
            // Matches the bad.bin row whose offset column holds 2097152.
            return row.startsWith(badRow) && row.contains(",2097152,");
        }));
    }

    // A device that holds one block a while (a disk retrying a weak sector) gives a slow-read warning,
    // not a failure; --strict makes it fail the run. The test's file system is paused mid-file.
    void slowReadWarnsAndStrictFails()
    {
        const std::string reason = qvx::test::TestFileSystem::unavailableReason();
        if (!reason.empty())
            QSKIP(reason.c_str());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string mountPoint = QFile::encodeName(dir.filePath(QStringLiteral("fuse"))).toStdString();
        // 4 GiB (4294967296 bytes), so that the scan is still inside big.bin when the file system
        // is paused.
        qvx::test::TestFileSystem tree(mountPoint, {"big.bin:4294967296"});
        QVERIFY(tree.mounted());
        const QString root = QString::fromStdString(tree.root().string());
        // The file system's own process: the one whose arguments name this mount point.
        pid_t server = -1;
        // Also lists non-numeric entries such as "self"; their arguments never match, or the file
        // cannot be opened.
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            // cmdline holds the NUL-separated arguments: argv[0] must end in qvx_testfs, and
            // argv[1] must be this mount point.
            const QList<QByteArray> arguments = cmdline.readAll().split('\0');
            if (arguments.size() > 1 && arguments[0].endsWith("qvx_testfs") &&
                arguments[1] == mountPoint.c_str())
                server = static_cast<pid_t>(entry.toInt());
        }
        QVERIFY(server > 0);

        QProcess process;
        // A 0.2 s threshold, with --strict so that a warning alone changes the exit code.
        process.start(QStringLiteral(QVX_CLI_PROGRAM),
                      {QStringLiteral("--json"), QStringLiteral("--strict"), QStringLiteral("--slow-read"),
                       QStringLiteral("0.2"), root});
        QVERIFY(process.waitForStarted());
        // Each entry in /proc/PID/fd is a link to an open file, so the pause can wait until
        // big.bin is actually being read.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(process.processId());
        const auto bigFileOpen = [&] {
            const QDir fdDir(fds);
            for (const QString& fd : fdDir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                if (QFile::symLinkTarget(fdDir.filePath(fd)) == root + QStringLiteral("/big.bin"))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(bigFileOpen(), 20000);
        // Paused for longer than the threshold, then let go: the block in flight completes late.
        QCOMPARE(::kill(server, SIGSTOP), 0);
        QElapsedTimer paused;
        paused.start();
        // 600 ms is three times the 0.2 s threshold. QTRY_VERIFY polls until the time has passed.
        QTRY_VERIFY(paused.elapsed() >= 600);
        QCOMPARE(::kill(server, SIGCONT), 0);
        QVERIFY(process.waitForFinished(120000));
        const QByteArray out = process.readAllStandardOutput();
        // chopped(1) drops the final line end; the summary is the last line, and with no failures
        // the first line is a warning.
        const QList<QByteArray> lines = out.chopped(1).split('\n');
        const QJsonObject summary = QJsonDocument::fromJson(lines.last()).object();
        // At least one warning: more than one read may have been held by the pause.
        QVERIFY2(summary.value(QLatin1String("warnings")).toInt() >= 1, out.constData());
        QCOMPARE(summary.value(QLatin1String("failures")).toInt(), 0);
        QCOMPARE(summary.value(QLatin1String("completed")).toBool(), true);
        const QJsonObject warning = QJsonDocument::fromJson(lines.first()).object();
        QCOMPARE(warning.value(QLatin1String("kind")).toString(), QStringLiteral("warning"));
        QCOMPARE(warning.value(QLatin1String("reason")).toString(), QStringLiteral("slow_read"));
        // The warning's duration is at least the 0.2 s threshold.
        QVERIFY(warning.value(QLatin1String("duration_ms")).toInt() >= 200);
        QVERIFY(warning.value(QLatin1String("reason_text")).toString().startsWith("slow to read ("));
        // Warnings alone fail the run only with --strict (tst_CliOptions has the table).
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(summary.value(QLatin1String("exit_status")).toInt(), 1);
    }

    // An export that cannot be written says where and why, after the line it always gave.
    void exportIntoAReadOnlyFolderSaysWhy()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray mountPoint = QFile::encodeName(dir.path());
        // Mounts a read-only tmpfs over the temporary folder, so the export's file creation fails
        // with EROFS.
        const qvx::test::ScopedMount mounted("tmpfs", mountPoint.toStdString(), "tmpfs", MS_RDONLY);
        if (!mounted.mounted())
            QSKIP("cannot mount a read-only tmpfs here (needs root)");

        // m_bad has failures, so there is something to export. --quiet leaves only the export's
        // own messages on standard error.
        const Run run = runCli({QStringLiteral("--quiet"), QStringLiteral("--export"), dir.path(), m_bad});
        // A failed export makes the exit code 2 even though the scan itself found failures.
        QCOMPARE(run.exitCode, 2);
        const QList<QByteArray> lines = run.err.split('\n');
        // Two lines plus the empty piece after the final line end.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QByteArray("Unable to save log file."));
        // The message names the full target path, whose name starts "Quorvex Log ", and ends with
        // the system's text for EROFS.
        QVERIFY2(lines[1].startsWith("Cannot write " + mountPoint + "/Quorvex Log ") &&
                     lines[1].endsWith(".txt: " + QByteArray(std::strerror(EROFS))),
                 lines[1].constData());
    }

    void exportWritesTheWindowsLogFile()
    {
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        // The run falls between before and after, so the minute in the file name is one of two
        // values if the run crosses a minute boundary.
        const QDateTime before = QDateTime::currentDateTime();
        // The folder given by a relative path: the log names it whole, wherever the log is read.
        const QFileInfo bad(m_bad);
        // The child starts in bad/'s parent folder and is given the relative name "bad".
        const Run run =
            runCli({QStringLiteral("--quiet"), QStringLiteral("--export"), logs.path(), bad.fileName()},
                   bad.absolutePath());
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(run.exitCode, 1);
        // With --quiet and a successful export, nothing is written to standard error.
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
        // Every line end is "\r\n".
        QCOMPARE(data.count('\n'), data.count("\r\n"));
        // chopped(2) drops the final "\r\n". Splitting on '\n' leaves "\r" at the end of every
        // remaining line, which is why the lines below are compared with "\r".
        const QList<QByteArray> lines = data.chopped(2).split('\n');
        // Seven lines: the header, a blank, the folder, the failure count, a blank, and the two
        // paths.
        QCOMPARE(lines.size(), 7);
        QVERIFY(lines[0].startsWith("Quorvex log as at "));
        QCOMPARE(lines[1], QByteArray("\r"));
        // The folder line gives the absolute path, although the relative name was typed.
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
        // The byte 0xE9 is not valid UTF-8 here, and the "\n" inside the name would split it
        // across two lines without NUL separators.
        const QByteArray failing = QFile::encodeName(root) + "/caf\xe9\nline, 1";
        QVERIFY(::symlink("missing", failing.constData()) == 0);
        // QTemporaryDir cannot remove a name that is not valid UTF-8.
        const auto removeLink = qScopeGuard([&failing] { ::unlink(failing.constData()); });

        // --null with --quiet: standard output carries only the NUL-terminated path.
        const Run run = runCli({QStringLiteral("--null"), QStringLiteral("--quiet"),
                                QStringLiteral("--export"), logs.path(), root});
        QCOMPARE(run.exitCode, 1);
        // The exact bytes followed by a single NUL, with no line end.
        QCOMPARE(run.out, failing + '\0');
        const QStringList files = QDir(logs.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(QDir(logs.path()).filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // In the log the name follows the blank line, and its own "\n" is written as it is, not
        // made "\r\n".
        QVERIFY(file.readAll().endsWith("\r\n\r\n" + failing + "\r\n"));
    }

    void exportWithoutFailuresWritesNothing()
    {
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        // Without failures there is nothing to export: exit 0 and a note instead of a file.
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
        QTest::addColumn<int>("status");
        // 130 = 128 + SIGINT (2).
        QTest::newRow("Ctrl+C") << int(SIGINT) << 130;
        // 143 = 128 + SIGTERM (15).
        QTest::newRow("termination request") << int(SIGTERM) << 143;
    }

    void interruptStopsTheScan()
    {
        QFETCH(int, signal);
        QFETCH(int, status);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Breadth-first: the dangling link in the root is met before the folder with the big file.
        QVERIFY(QFile::link(QStringLiteral("missing"), dir.filePath(QStringLiteral("dangling"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString big = dir.filePath(QStringLiteral("sub/huge.bin"));
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 2^40 bytes of holes. This needs a file system that supports sparse files.
            QVERIFY(file.resize(qint64(1) << 40)); // 1 TiB of holes: reads zeros for minutes
        }

        QProcess process;
        process.start(QStringLiteral(QVX_CLI_PROGRAM), {dir.path()});
        QVERIFY(process.waitForStarted());
        QByteArray out;
        // The expression appends new output on each poll until it equals exactly the dangling
        // link's line, which arrives while the scan is still running.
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
        // The signal is sent only once huge.bin is open, so it arrives in the middle of reading
        // that file.
        QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);

        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        // Nothing more is printed to standard output after the dangling link's line.
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        const QByteArray err = process.readAllStandardError();
        // Two files were found, the dangling link and huge.bin. The only failure is the link, and
        // the stopped summary still comes last.
        QVERIFY2(err.startsWith("Scan stopped: 1 / 2 files, ") && err.endsWith(", failures: 1\n"),
                 err.constData());
    }

    // A read that the system holds (a stalled file system) does not keep Ctrl+C from ending the
    // scan: the summary comes while the read is still held, with the failure listed before it.
    void interruptDuringAStalledReadStillEnds()
    {
        const std::string reason = qvx::test::TestFileSystem::unavailableReason();
        if (!reason.empty())
            QSKIP(reason.c_str());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qvx::test::TestFileSystem tree(QFile::encodeName(dir.filePath(QStringLiteral("fuse"))).toStdString(),
                                       {"a.bin:1000", "noopen.bin:10:noopen", "stalled.bin:100000:stall:0"});
        QVERIFY(tree.mounted());
        const QString root = QString::fromStdString(tree.root().string());

        QProcess process;
        // Two readers, so one can be held in stalled.bin while the other goes on and reports
        // noopen.bin.
        process.start(QStringLiteral(QVX_CLI_PROGRAM), {QStringLiteral("--jobs"), QStringLiteral("2"), root});
        QVERIFY(process.waitForStarted());
        QByteArray out;
        // Waits until noopen.bin's failure has been printed before interrupting.
        QTRY_COMPARE_WITH_TIMEOUT(out += process.readAllStandardOutput(),
                                  QFile::encodeName(root + QStringLiteral("/noopen.bin")) + '\n', 20000);
        QCOMPARE(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
        QVERIFY(process.waitForFinished(20000));
        QVERIFY(tree.mounted()); // the stalled read was never answered
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        const QByteArray err = process.readAllStandardError();
        // Checked with contains rather than endsWith, so lines after the summary do not break the
        // check.
        QVERIFY2(err.startsWith("Scan stopped: 2 / 3 files, ") && err.contains(", failures: 1\n"),
                 err.constData());
    }

    // --idle puts every thread of the real process in the idle I/O class at nice 19; --max-rate keeps
    // all its readers together to the rate: the bytes it has read, sampled as it runs, never grow by
    // more than a second's worth (and a margin) within a second, and the whole takes its time.
    void idleAndMaxRateHoldEveryReader()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        constexpr int Files = 640; // 2.5 MiB in 4 KiB files: 2.5 s at 1 MiB/s
        constexpr qint64 MiB = 1024 * 1024;
        for (int i = 0; i < Files; ++i)
            writeFile(dir.filePath(QStringLiteral("f%1").arg(i)), 4096);

        QElapsedTimer clock;
        QProcess process;
        clock.start();
        process.start(QStringLiteral(QVX_CLI_PROGRAM),
                      {QStringLiteral("--idle"), QStringLiteral("--max-rate"), QStringLiteral("1"),
                       QStringLiteral("--jobs"), QStringLiteral("8"), dir.path()});
        QVERIFY(process.waitForStarted());
        struct Sample
        {
            qint64 ms;
            qint64 bytes;
        };
        std::vector<Sample> samples;
        int readingChecks = 0;
        // Polls every 50 ms until the process ends, sampling its rchar and each thread's priority.
        while (!process.waitForFinished(50)) {
            if (const qint64 bytes = bytesReadBy(process.processId()); bytes >= 0)
                samples.push_back({clock.elapsed(), bytes});
            // Several threads: the readers have started, after the priority was set.
            const std::vector<ThreadPriority> threads = threadPriorities(process.processId());
            // Fewer than two threads means the readers have not started yet, so no priority is
            // checked in that poll.
            if (threads.size() < 2)
                continue;
            ++readingChecks;
            for (const ThreadPriority& thread : threads) {
                QCOMPARE(thread.ioClass, 3); // IOPRIO_CLASS_IDLE
                QCOMPARE(thread.nice, 19);
            }
        }
        const qint64 took = clock.elapsed();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // More than five polls with readers running, so the priority checks were not skipped.
        QVERIFY2(readingChecks > 5, QByteArray::number(readingChecks).constData());
        // Shorter than 2 s would mean the 2.5 MiB was read faster than the limit allows, with a
        // margin.
        QVERIFY2(took >= 2000, QByteArray::number(took).constData());
        // Compares each pair of samples at most 1000 ms apart; the growth may not exceed 1.25 MiB
        // (1310720 bytes). For example, 200000 bytes at 100 ms and 1400000 at 1050 ms grow by
        // 1200000 and pass.
        for (std::size_t i = 0; i < samples.size(); ++i)
            for (std::size_t j = i + 1; j < samples.size() && samples[j].ms - samples[i].ms <= 1000; ++j)
                QVERIFY2(samples[j].bytes - samples[i].bytes <= MiB + MiB / 4,
                         QStringLiteral("%1 bytes from %2 ms to %3 ms")
                             .arg(samples[j].bytes - samples[i].bytes)
                             .arg(samples[i].ms)
                             .arg(samples[j].ms)
                             .toUtf8()
                             .constData());
    }

    // A FIFO is never opened (it would wait for a writer), but it is counted: in the summary, the JSON
    // summary and the metrics. Files kept online only (none here: Windows only) are counted beside.
    void specialFilesAreCountedNotRead()
    {
        QTemporaryDir dir;
        QTemporaryDir out;
        QVERIFY(dir.isValid() && out.isValid());
        writeFile(dir.filePath(QStringLiteral("a.txt")), 10);
        // A FIFO with no writer: opening it for reading would wait.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
        const QString file = out.filePath(QStringLiteral("scan.prom"));
        const Run run = runCli({QStringLiteral("--json"), QStringLiteral("--metrics=") + file, dir.path()});
        QCOMPARE(run.exitCode, 0);
        // The FIFO is not among the files found ("1 / 1"), and the last line of standard error
        // counts it.
        QVERIFY2(run.err.contains("Scan complete: 1 / 1 files, ") &&
                     run.err.endsWith("\n1 special file (FIFO, socket or device) not read\n"),
                 run.err.constData());
        // With no findings, standard output holds the summary alone. toInt(-1) makes a missing key
        // show as -1 rather than 0.
        const QJsonObject summary = QJsonDocument::fromJson(run.out.trimmed()).object();
        QCOMPARE(summary.value(QStringLiteral("special_files")).toInt(-1), 1);
        QCOMPARE(summary.value(QStringLiteral("online_only_files")).toInt(-1), 0);
        QFile metrics(file);
        QVERIFY(metrics.open(QIODevice::ReadOnly));
        const auto lines = lineSet(metrics.readAll());
        // These two metrics carry only the folder label, so it is closed here.
        const QByteArray label = "{folder=\"" + dir.path().toUtf8() + "\"}";
        for (const QByteArray& line :
             {"qvx_scan_special_files" + label + " 1", "qvx_scan_online_only_files" + label + " 0"})
            QVERIFY2(lines.contains(line), line.constData());
    }

    // ramfs refuses reads past the cache: its files are read through it, are no failures, and the
    // summary says how many there were; with --cached nothing is said.
    void filesReadThroughTheCacheAreCounted()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // ramfs needs root to mount; without it the test is skipped.
        const qvx::test::ScopedMount mounted("ramfs", QFile::encodeName(dir.path()).toStdString(), "ramfs");
        if (!mounted.mounted())
            QSKIP("cannot mount a ramfs here (needs root)");
        writeFile(dir.filePath(QStringLiteral("one.bin")), 5000);
        // Both files count, including the empty one, in "2 files were read through the system's
        // cache".
        writeFile(dir.filePath(QStringLiteral("two.bin")), 0);

        const Run device = runCli({dir.path()});
        QCOMPARE(device.exitCode, 0);
        QVERIFY2(device.err.contains("Scan complete: 2 / 2 files, ") &&
                     device.err.endsWith("\n2 files were read through the system's cache: their file system "
                                         "refuses reads past it\n"),
                 device.err.constData());
        const Run cached = runCli({QStringLiteral("--cached"), dir.path()});
        QCOMPARE(cached.exitCode, 0);
        // With --cached there is no such note; no "cache" appears anywhere on standard error.
        QVERIFY2(!cached.err.contains("cache"), cached.err.constData());
    }
};

// Builds main with a QCoreApplication and no GUI. The moc output is included because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_QvxCli)
#include "tst_QvxCli.moc"
