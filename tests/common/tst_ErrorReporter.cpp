// Errors escaping an event handler reach the report dialog; its button copies the text.
// Covers common/ErrorReporter.cpp, common/CrashNotice.cpp.
#include "common/CrashNotice.h"
#include "common/ErrorReporter.h"
#include "tests/support/ModalAnswer.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

namespace {

// Its handlers throw on purpose. A timer event throws a std::runtime_error with non-ASCII text,
// and a custom event throws an int, so both a standard and an unknown exception escape event
// delivery.
class Thrower : public QObject
{
protected:
    void timerEvent(QTimerEvent* event) override
    {
        // The timer is killed before throwing, so it fires once and cannot raise a second report.
        killTimer(event->timerId());
        throw std::runtime_error("disk on fire: ünïcødé");
    }
    void customEvent(QEvent*) override { throw 42; }
};

} // namespace

class tst_ErrorReporter : public QObject
{
    Q_OBJECT
private slots:
    void escapingErrorIsReportedAndCopied();
    void unknownErrorIsReported();
    void fileOpenError();
    void crashReportOfTheLastRunIsAnnouncedOnce();
};

void tst_ErrorReporter::escapingErrorIsReportedAndCopied()
{
    QGuiApplication::clipboard()->clear();
    Thrower thrower;
    QString shown;
    bool answered = false;
    // The callback runs on the dialog once it is shown: it reads the message, presses Copy, then
    // Close.
    answerWhenShown<qvx::ErrorReportDialog>(
        QStringLiteral("ErrorReportDialog"), [&](qvx::ErrorReportDialog* dialog) {
            shown = dialog->findChild<QPlainTextEdit*>(QStringLiteral("mmError"))->toPlainText();
            dialog->findChild<QPushButton*>(QStringLiteral("btnCopy"))->click();
            dialog->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
            answered = true;
        });
    // A zero timer fires on a later pass of the event loop, so the throw happens only while
    // QTRY_VERIFY spins that loop.
    thrower.startTimer(0);
    QTRY_VERIFY(answered);
    // The dialog shows the exception's text exactly, non-ASCII letters intact, and Copy put that
    // same text on the clipboard.
    QCOMPARE(shown, QStringLiteral("disk on fire: ünïcødé"));
    QCOMPARE(QGuiApplication::clipboard()->text(), shown);
    // The program goes on.
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void tst_ErrorReporter::unknownErrorIsReported()
{
    Thrower thrower;
    QString shown;
    answerWhenShown<qvx::ErrorReportDialog>(QStringLiteral("ErrorReportDialog"),
                                            [&](qvx::ErrorReportDialog* dialog) {
                                                shown = dialog->text();
                                                dialog->accept();
                                            });
    QEvent event(QEvent::User);
    // sendEvent delivers at once, so the dialog has already been answered by the next line. For an
    // exception that is not a std::exception, any non-empty text is accepted.
    QCoreApplication::sendEvent(&thrower, &event);
    QVERIFY(!shown.isEmpty());
}

void tst_ErrorReporter::fileOpenError()
{
    QString shown;
    answerWhenShown<qvx::ErrorReportDialog>(QStringLiteral("ErrorReportDialog"),
                                            [&](qvx::ErrorReportDialog* dialog) {
                                                shown = dialog->text();
                                                dialog->reject();
                                            });
    // The expected message quotes the path, then adds the reason after a full stop and a space.
    qvx::ErrorReporter::reportFileOpenError(QStringLiteral("/opt/qvx/licence.txt"),
                                            QStringLiteral("No such file or directory"));
    QCOMPARE(shown, QStringLiteral("Cannot open file \"/opt/qvx/licence.txt\". No such file or directory"));
}

// The start after a crash: the report that the handler left is moved out of the pending folder, and
// the user is told where it now lies; the next start says nothing more.
void tst_ErrorReporter::crashReportOfTheLastRunIsAnnouncedOnce()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("crash-reports"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/new")));
    // The pending report is placed in the "new" subfolder, where the handler leaves reports;
    // announcing should move it up into the folder itself under the same name.
    QFile pending(folder + QStringLiteral("/new/crash-1765700000-42.txt"));
    QVERIFY(pending.open(QIODevice::WriteOnly));
    pending.write("Program: qvx\n");
    pending.close();

    QString shown;
    answerWhenShown<qvx::ErrorReportDialog>(QStringLiteral("ErrorReportDialog"),
                                            [&](qvx::ErrorReportDialog* dialog) {
                                                shown = dialog->text();
                                                dialog->accept();
                                            });
    const QString report = folder + QStringLiteral("/crash-1765700000-42.txt");
    // The first call returns the moved path and shows one dialog naming it with native separators.
    // The second call finds nothing pending, so it returns an empty list and shows no dialog.
    QCOMPARE(qvx::announceCrashReports(folder, QStringLiteral("Quorvex")), QStringList{report});
    QCOMPARE(shown, QStringLiteral("Quorvex ended unexpectedly. What was known about it was written to:\n%1\n"
                                   "The report stays on this computer; nothing was sent.")
                        .arg(QDir::toNativeSeparators(report)));
    QVERIFY(QFile::exists(report));
    QCOMPARE(qvx::announceCrashReports(folder, QStringLiteral("Quorvex")), QStringList());
}

// A hand-written main, so that the application is qvx::GuardedApplication: the throwing tests
// above rely on it to bring exceptions escaping event handlers to the report dialog.
int main(int argc, char** argv)
{
    qvx::GuardedApplication app(argc, argv);
    tst_ErrorReporter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ErrorReporter.moc"
