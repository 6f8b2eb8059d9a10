// The command line answered before any window: --help and --version, a usage error for our unknown
// options, and every other argument left to the program. Then both programs, started as real child
// processes without any display, answer on the terminal.
// Covers common/CommandLineGate.cpp, and the start of validator/ui/main.cpp and updater/ui/main.cpp.
#include "common/CommandLineGate.h"

#include <QProcess>
#include <QtTest>

// Each test here is a pair of slots: the _data slot fills a table of named rows, and the matching
// slot runs once per row, reading the columns back by name with QFETCH.
class tst_CommandLineGate : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void programsAnswerWithoutADisplay_data();
    void programsAnswerWithoutADisplay();
};

namespace {

qvx::ProgramUsage usage(bool shortOptions)
{
    return {QStringLiteral("prog"), QStringLiteral("1.2.3.4"), QStringLiteral("[options] [folder]"),
            QStringLiteral("Help body.\n"), shortOptions};
}

} // namespace

void tst_CommandLineGate::answers_data()
{
    QTest::addColumn<bool>("shortOptions");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: the program starts
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // The help answer is "Usage: ", the name and the synopsis on one line, then the body as given.
    // The version answer is the name, a space and the version, ending in a newline.
    const QString help = QStringLiteral("Usage: prog [options] [folder]\nHelp body.\n");
    const QString version = QStringLiteral("prog 1.2.3.4\n");
    QTest::newRow("nothing") << true << QStringList{} << -1 << QString() << QString();
    QTest::newRow("a folder") << true << QStringList{QStringLiteral("/some folder")} << -1 << QString()
                              << QString();
    QTest::newRow("--help") << true << QStringList{QStringLiteral("--help")} << 0 << help << QString();
    QTest::newRow("--help-all") << true << QStringList{QStringLiteral("--help-all")} << 0 << help
                                << QString();
    QTest::newRow("-h") << true << QStringList{QStringLiteral("-h")} << 0 << help << QString();
    QTest::newRow("-?") << true << QStringList{QStringLiteral("-?")} << 0 << help << QString();
    QTest::newRow("--version") << true << QStringList{QStringLiteral("--version")} << 0 << version
                               << QString();
    QTest::newRow("-v after a folder")
        << true << QStringList{QStringLiteral("x"), QStringLiteral("-v")} << 0 << version << QString();
    // An unknown two-dash option is refused with exit code 2 and nothing on standard output.
    // Standard error gets three lines: the option quoted as written, "=3" included, then the usage
    // line, then a pointer to --help.
    QTest::newRow("unknown long option")
        << true << QStringList{QStringLiteral("--frobnicate=3")} << 2 << QString()
        << QStringLiteral("prog: unknown option '--frobnicate=3'\nUsage: prog [options] [folder]\n"
                          "Try 'prog --help' for more.\n");
    // Arguments are read left to right and the first one that answers decides, so --version is
    // answered before --bogus can be refused.
    QTest::newRow("the first answer wins")
        << true << QStringList{QStringLiteral("--version"), QStringLiteral("--bogus")} << 0 << version
        << QString();
    // "--" ends option reading, so the "--help" after it is an ordinary argument and the program
    // starts.
    QTest::newRow("after --, never an option")
        << true << QStringList{QStringLiteral("--"), QStringLiteral("--help")} << -1 << QString()
        << QString();
    // Wrenlift's own options begin with one dash, in any case: they are the program's to read.
    QTest::newRow("one-dash options stay the program's")
        << false
        << QStringList{QStringLiteral("-URL:http://127.0.0.1/pad.xml"), QStringLiteral("-h"),
                       QStringLiteral("-V"), QStringLiteral("-version:1.0")}
        << -1 << QString() << QString();
    // With short options off, the one-dash "-NAME:x" still passes through, but the two-dash
    // "--url" is refused with exit code 2.
    QTest::newRow("two dashes are ours also there")
        << false << QStringList{QStringLiteral("-NAME:x"), QStringLiteral("--url")} << 2 << QString()
        << QStringLiteral("prog: unknown option '--url'\nUsage: prog [options] [folder]\n"
                          "Try 'prog --help' for more.\n");
    QTest::newRow("--help without short options")
        << false << QStringList{QStringLiteral("--help")} << 0 << help << QString();
}

void tst_CommandLineGate::answers()
{
    QFETCH(bool, shortOptions);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // answerEarly gives no value when the program should go on, so an exitCode of -1 must match an
    // empty optional, and an exitCode of 0 or more must match an answer.
    const std::optional<qvx::EarlyAnswer> answer = qvx::answerEarly(arguments, usage(shortOptions));
    QCOMPARE(answer.has_value(), exitCode >= 0);
    // For rows where the program starts, out and err are left unchecked.
    if (!answer)
        return;
    QCOMPARE(answer->exitCode, exitCode);
    QCOMPARE(answer->out, out);
    QCOMPARE(answer->err, err);
}

void tst_CommandLineGate::programsAnswerWithoutADisplay_data()
{
#if !defined(QVX_PROGRAM) || !defined(WRENLIFT_PROGRAM)
    // QSKIP in a _data slot skips the whole test function when either program path is missing from
    // the build.
    QSKIP("the programs are not built");
#else
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>(
        "expected"); // how a line of standard output (of standard error on failure) begins
    const QString qvx = QStringLiteral(QVX_PROGRAM);
    const QString wrenlift = QStringLiteral(WRENLIFT_PROGRAM);
    QTest::newRow("qvx --version") << qvx << QStringList{QStringLiteral("--version")} << 0
                                   << QStringLiteral("qvx 1.5.0.25");
    QTest::newRow("qvx --help") << qvx << QStringList{QStringLiteral("--help")} << 0
                                << QStringLiteral("Usage: qvx [options] [folder]");
    QTest::newRow("qvx --bogus") << qvx << QStringList{QStringLiteral("--bogus")} << 2
                                 << QStringLiteral("qvx: unknown option '--bogus'");
    QTest::newRow("Wrenlift --version")
        << wrenlift << QStringList{QStringLiteral("--version")} << 0 << QStringLiteral("Wrenlift 1.0.0.8");
    // "-NAME:Demo" before --help still gets the help text, and that help lists the program's own
    // "-URL:" option.
    QTest::newRow("Wrenlift --help") << wrenlift
                                     << QStringList{QStringLiteral("-NAME:Demo"), QStringLiteral("--help")}
                                     << 0 << QStringLiteral("  -URL:address");
    QTest::newRow("Wrenlift --bogus") << wrenlift << QStringList{QStringLiteral("--bogus")} << 2
                                      << QStringLiteral("Wrenlift: unknown option '--bogus'");
#endif
}

void tst_CommandLineGate::programsAnswerWithoutADisplay()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    // No display of any kind: a program that reached its window system would fail to start.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A 60-second limit; on timeout the failure message is the process's own error string.
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    // NormalExit rules out a crash before the exit code is compared.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    // Any line that begins with the expected text passes, so the lines around it, such as the help
    // body, do not matter.
    const QStringList lines = (exitCode == 0 ? out : err).split(QLatin1Char('\n'));
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [&](const QString& line) { return line.startsWith(expected); }),
             qPrintable(out + err));
}

// QTEST_GUILESS_MAIN runs these tests under a QCoreApplication, so the in-process rows need no
// display either.
QTEST_GUILESS_MAIN(tst_CommandLineGate)
#include "tst_CommandLineGate.moc"
