// The licence dialog: agree, disagree, and a licence.txt that cannot be read.
// Covers validator/dialogs/EULAForm.cpp, and DialogLayout.cpp through the layout checks.
#include "common/ErrorReporter.h"
#include "tests/support/ModalAnswer.h"
#include "tests/validator/dialogs/LayoutChecks.h"
#include "validator/dialogs/EULAForm.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class tst_EULAForm : public QObject
{
    Q_OBJECT
private slots:
    void showsLicenceAndSizes();
    void answers_data();
    void answers();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void unreadableLicence_data();
    void unreadableLicence();
    void shippedLicence();
};

void tst_EULAForm::showsLicenceAndSizes()
{
    QTemporaryDir dir;
    QFile licence(dir.filePath(QStringLiteral("licence.txt")));
    QVERIFY(licence.open(QIODevice::WriteOnly));
    licence.write("Line one \xc3\xa4\xc3\xb6\xc3\xbc\r\n\r\nLine three\n");
    licence.close();

    qvx::TfrmEULA dialog(dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto* memo = dialog.findChild<QPlainTextEdit*>(QStringLiteral("mmEULA"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("Line one äöü\n\nLine three\n"));
    QVERIFY(memo->isReadOnly());

    const auto* agree = dialog.findChild<QPushButton*>(QStringLiteral("btnAgree"));
    const auto* disagree = dialog.findChild<QPushButton*>(QStringLiteral("btnDisagree"));
    QCOMPARE(dialog.width(), memo->x() + memo->width() + 8);
    QCOMPARE(dialog.height(), agree->y() + agree->height() + 8);
    // The two buttons are centred as a pair: twice a button's width plus an 8-pixel gap. For
    // example, a dialog 400 wide with buttons 90 wide gives (400 - 188) / 2 = 106 for Agree, and
    // 106 + 90 + 8 = 204 for Disagree.
    QCOMPARE(agree->x(), (dialog.width() - (2 * agree->width() + 8)) / 2);
    QCOMPARE(disagree->x(), agree->x() + agree->width() + 8);
    verifyFixedAndTidy(dialog);
}

void tst_EULAForm::answers_data()
{
    // how names a button or action to use, or "escape" or "close"; agreed says whether exec must
    // return Accepted.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("agreed");
    QTest::newRow("agree button") << "btnAgree" << true;
    QTest::newRow("agree action") << "actAgree" << true;
    QTest::newRow("disagree button") << "btnDisagree" << false;
    QTest::newRow("disagree action") << "actDisagree" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("close box") << "close" << false;
}

void tst_EULAForm::answers()
{
    QFETCH(QString, how);
    QFETCH(bool, agreed);
    // Reads licence.txt from the test binary's folder, the same folder shippedLicence checks for a
    // readable licence.
    qvx::TfrmEULA dialog(QCoreApplication::applicationDirPath());
    // Runs once exec's event loop is running, so the answer reaches a dialog that is already shown
    // and modal.
    QTimer::singleShot(0, &dialog, [&] {
        if (how.startsWith(QLatin1String("btn")))
            QTest::mouseClick(dialog.findChild<QPushButton*>(how), Qt::LeftButton);
        else if (how.startsWith(QLatin1String("act")))
            dialog.findChild<QAction*>(how)->trigger();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
    });
    // Only the agree button and action accept; every other way out rejects.
    QCOMPARE(dialog.exec() == QDialog::Accepted, agreed);
}

void tst_EULAForm::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("keypad");
    // -1: the dialog stays open; otherwise its result.
    QTest::addColumn<int>("result");
    QTest::newRow("I agree, Return") << "btnAgree" << false << int(QDialog::Accepted);
    QTest::newRow("I agree, keypad Enter") << "btnAgree" << true << int(QDialog::Accepted);
    QTest::newRow("I disagree, Return") << "btnDisagree" << false << int(QDialog::Rejected);
    QTest::newRow("I disagree, keypad Enter") << "btnDisagree" << true << int(QDialog::Rejected);
    // Enter on the licence text must not close the dialog, shown as -1.
    QTest::newRow("the text, Return") << "mmEULA" << false << -1;
    QTest::newRow("the text, keypad Enter") << "mmEULA" << true << -1;
}

// Tabbed to as a keyboard user does, then Enter on whatever has the focus.
void tst_EULAForm::enterPressesTheFocusedButton()
{
    QFETCH(QString, focus);
    QFETCH(bool, keypad);
    QFETCH(int, result);
    qvx::TfrmEULA dialog(QCoreApplication::applicationDirPath());
    // Set inside the timer, once Enter has had its effect, and checked against the row after exec
    // returns.
    bool stayedOpen = false;
    QTimer::singleShot(0, &dialog, [&] {
        QApplication::setActiveWindow(&dialog);
        auto* target = dialog.findChild<QWidget*>(focus);
        // Presses Tab at most five times, starting from whatever has the focus, or from the dialog
        // if nothing does. It stops as soon as the target has the focus.
        for (int tabs = 0; tabs < 5 && QApplication::focusWidget() != target; ++tabs)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Tab);
        if (QApplication::focusWidget() != target) {
            // Ends exec with a value no row expects, so an unreachable target fails the comparison
            // instead of leaving exec waiting.
            dialog.done(-2); // never reached by Tab
            return;
        }
        // Keypad Enter carries KeypadModifier, as a real keypad key does; Return carries none.
        QTest::keyClick(target, keypad ? Qt::Key_Enter : Qt::Key_Return,
                        keypad ? Qt::KeypadModifier : Qt::NoModifier);
        // If Enter left the dialog open, it is closed with -1 so that exec returns and the row's
        // -1 can match.
        stayedOpen = dialog.isVisible();
        if (stayedOpen)
            dialog.done(-1);
    });
    QCOMPARE(dialog.exec(), result);
    // Both checks together: the dialog must stay open exactly when -1 is expected, and otherwise
    // end with the row's result.
    QCOMPARE(stayedOpen, result == -1);
}

void tst_EULAForm::unreadableLicence_data()
{
    QTest::addColumn<QString>("kind");
    // Each kind leaves licence.txt unusable in its own way; "missing" creates nothing at all.
    QTest::newRow("missing") << "missing";
    QTest::newRow("a folder") << "folder";
#ifndef Q_OS_WIN // QFile::link makes a shortcut there, an ordinary readable file
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("read fails") << "mem";
#endif
}

void tst_EULAForm::unreadableLicence()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("licence.txt"));
    if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (kind == QLatin1String("mem"))
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));

    QString reported;
    // Armed before the dialog is constructed, because the constructor reports the failure in a
    // modal dialog. Accepting it lets the constructor return, and the report's text is kept for
    // the checks that follow.
    answerWhenShown<qvx::ErrorReportDialog>(QStringLiteral("ErrorReportDialog"),
                                            [&](qvx::ErrorReportDialog* report) {
                                                reported = report->text();
                                                report->accept();
                                            });
    qvx::TfrmEULA dialog(dir.path());
    // The message begins with the quoted path in the platform's separators; the failure message is
    // printed if the check fails.
    QVERIFY2(
        reported.startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(QDir::toNativeSeparators(path))),
        qPrintable(reported));
    QVERIFY(reported.size() > path.size() + 20); // the platform's reason follows
    // The licence text stays empty when the file cannot be read.
    QCOMPARE(dialog.findChild<QPlainTextEdit*>(QStringLiteral("mmEULA"))->toPlainText(), QString());

    // The dialog still works without a licence: Agree accepts as usual.
    QTimer::singleShot(0, &dialog,
                       [&] { dialog.findChild<QPushButton*>(QStringLiteral("btnAgree"))->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
}

void tst_EULAForm::shippedLicence()
{
    bool reported = false;
    answerWhenShown<qvx::ErrorReportDialog>(QStringLiteral("ErrorReportDialog"),
                                            [&](qvx::ErrorReportDialog* report) {
                                                reported = true;
                                                report->accept();
                                            });
    qvx::TfrmEULA dialog(QCoreApplication::applicationDirPath());
    QVERIFY(!reported);
    QVERIFY(dialog.findChild<QPlainTextEdit*>(QStringLiteral("mmEULA"))
                ->toPlainText()
                .contains(QStringLiteral("Quorvex")));
}

QTEST_MAIN(tst_EULAForm)
#include "tst_EULAForm.moc"
