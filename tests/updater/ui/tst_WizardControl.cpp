// The wizard control: button bar, per-page button sets, Stop handling, default button and keys.
// Covers updater/ui/WizardControl.cpp, updater/ui/WizardPage.cpp.
#include "updater/ui/WizardControl.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using wrenlift::WizardControl;
using wrenlift::WizardPage;

// Checks the button bar of WizardControl against three empty pages: captions, sizes, which buttons
// follow the active page, the Stop flag of the Next and Finish handlers, and the keyboard.
class tst_WizardControl : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // The wizard is declared first, so it exists when the pages are made with it as their
        // parent. Destroying it also deletes the three pages.
        std::unique_ptr<WizardControl> wizard = std::make_unique<WizardControl>();
        WizardPage* first = new WizardPage(wizard.get());
        WizardPage* second = new WizardPage(wizard.get());
        WizardPage* third = new WizardPage(wizard.get());

        Fixture()
        {
            wizard->addPage(first);
            wizard->addPage(second);
            wizard->addPage(third);
            // Shown and sized, so isVisible and the button geometry give real answers.
            wizard->resize(640, 480);
            wizard->show();
        }
        QPushButton* button(WizardPage::Button kind) const { return wizard->button(kind); }
    };

private slots:
    // Each row names a button kind, its objectName, its caption with the & mnemonic, and its fixed
    // width: 85 for the two "To … Page" buttons and 75 for the rest.
    void buttonBar_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("width");
        QTest::newRow("start") << int(WizardPage::Start) << "btnStart"
                               << "To &Start Page" << 85;
        QTest::newRow("last") << int(WizardPage::Last) << "btnLast"
                              << "To &Last Page" << 85;
        QTest::newRow("back") << int(WizardPage::Back) << "btnBack"
                              << "< &Back" << 75;
        QTest::newRow("next") << int(WizardPage::Next) << "btnNext"
                              << "&Next >" << 75;
        QTest::newRow("finish") << int(WizardPage::Finish) << "btnFinish"
                                << "&Finish" << 75;
        QTest::newRow("cancel") << int(WizardPage::Cancel) << "btnCancel"
                                << "Cancel" << 75;
        QTest::newRow("help") << int(WizardPage::Help) << "btnHelp"
                              << "&Help" << 75;
    }
    void buttonBar()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, width);
        Fixture f;
        QPushButton* b = f.wizard->findChild<QPushButton*>(name);
        QVERIFY(b);
        // Looking a button up by objectName and asking the control for it by kind must give the
        // same widget.
        QCOMPARE(b, f.button(WizardPage::Button(kind)));
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->width(), width);
        QCOMPARE(f.wizard->objectName(), QStringLiteral("Wizard"));
    }

    void buttonSetsFollowTheActivePageAtOnce()
    {
        Fixture f;
        f.first->setVisibleButtons(WizardPage::Next | WizardPage::Cancel);
        // Every button is enabled except Back.
        f.first->setEnabledButtons(WizardPage::AllButtons & ~WizardPage::Buttons(WizardPage::Back));
        QVERIFY(f.button(WizardPage::Next)->isVisible());
        QVERIFY(f.button(WizardPage::Cancel)->isVisible());
        QVERIFY(!f.button(WizardPage::Back)->isVisible());
        QVERIFY(!f.button(WizardPage::Help)->isVisible());

        // A change to an inactive page waits until that page is shown.
        f.second->setVisibleButtons(WizardPage::Finish);
        QVERIFY(f.button(WizardPage::Next)->isVisible());
        f.wizard->setActivePage(f.second);
        QVERIFY(f.button(WizardPage::Finish)->isVisible());
        QVERIFY(!f.button(WizardPage::Next)->isVisible());

        // Only Cancel is enabled now, so Finish stays visible but cannot be clicked.
        f.second->setEnabledButtons(WizardPage::Cancel);
        QVERIFY(!f.button(WizardPage::Finish)->isEnabled());
        QVERIFY(f.button(WizardPage::Finish)->isVisible());

        // Visible buttons stand right-aligned with no hole for hidden ones.
        f.second->setVisibleButtons(WizardPage::Back | WizardPage::Next | WizardPage::Cancel);
        const QRect back = f.button(WizardPage::Back)->geometry();
        const QRect next = f.button(WizardPage::Next)->geometry();
        const QRect cancel = f.button(WizardPage::Cancel)->geometry();
        // Back and Next touch with no gap. Cancel follows after a gap of less than 12 pixels, and
        // no space is left for the hidden buttons.
        QCOMPARE(back.right() + 1, next.left());
        QVERIFY(next.right() < cancel.left());
        QVERIFY(cancel.left() - next.right() < 12);
    }

    // The Next handler runs before the page changes. Setting the flag it is given keeps the wizard
    // on the current page, and clearing it lets the control move on.
    void nextHonoursStop()
    {
        Fixture f;
        int calls = 0;
        bool stop = true;
        f.first->setNextButtonHandler([&](bool& s) {
            ++calls;
            QCOMPARE(f.wizard->activePage(), f.first); // raised before the control acts
            s = stop;
        });
        f.button(WizardPage::Next)->click();
        QCOMPARE(calls, 1);
        QCOMPARE(f.wizard->activePage(), f.first);

        stop = false;
        f.button(WizardPage::Next)->click();
        QCOMPARE(calls, 2);
        QCOMPARE(f.wizard->activePage(), f.second);

        // A handler that moves the wizard itself and sets Stop keeps its choice.
        f.second->setNextButtonHandler([&](bool& s) {
            s = true;
            f.wizard->setActivePage(f.first);
        });
        f.button(WizardPage::Next)->click();
        QCOMPARE(f.wizard->activePage(), f.first);
    }

    // Finish with Stop set emits nothing. Without Stop it emits finishButtonClicked once and
    // leaves the page as it is. Cancel emits its signal from any page, even one with no handler.
    void finishHonoursStopAndCancelIsWizardWide()
    {
        Fixture f;
        QSignalSpy finished(f.wizard.get(), &WizardControl::finishButtonClicked);
        QSignalSpy cancelled(f.wizard.get(), &WizardControl::cancelButtonClicked);
        bool stop = true;
        f.first->setFinishButtonHandler([&](bool& s) { s = stop; });
        f.button(WizardPage::Finish)->click();
        QCOMPARE(finished.count(), 0);
        stop = false;
        f.button(WizardPage::Finish)->click();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(f.wizard->activePage(), f.first);

        f.wizard->setActivePage(f.third);
        f.button(WizardPage::Cancel)->click();
        QCOMPARE(cancelled.count(), 1);
    }

    void defaultButtonAndKeys()
    {
        Fixture f;
        // The window must be active before key clicks reach it.
        QVERIFY(QTest::qWaitForWindowActive(f.wizard.get()));
        f.first->setFocus(); // the page, not a button, holds the focus, as when the window opens
        int nexts = 0;
        int finishes = 0;
        f.first->setNextButtonHandler([&](bool& s) {
            ++nexts;
            s = true;
        });
        f.first->setFinishButtonHandler([&](bool& s) {
            ++finishes;
            s = true;
        });
        QSignalSpy cancelled(f.wizard.get(), &WizardControl::cancelButtonClicked);

        f.first->setVisibleButtons(WizardPage::Next | WizardPage::Finish | WizardPage::Cancel);
        // With Next visible and enabled, it is the default button, so Return runs the Next
        // handler.
        QCOMPARE(f.wizard->defaultButton(), f.button(WizardPage::Next));
        QVERIFY(f.button(WizardPage::Next)->isDefault());
        QTest::keyClick(f.wizard.get(), Qt::Key_Return);
        QCOMPARE(nexts, 1);

        // Next is now disabled, so Finish becomes the default and the keypad Enter runs the Finish
        // handler.
        f.first->setEnabledButtons(WizardPage::Finish | WizardPage::Cancel);
        QCOMPARE(f.wizard->defaultButton(), f.button(WizardPage::Finish));
        QVERIFY(!f.button(WizardPage::Next)->isDefault());
        QTest::keyClick(f.wizard.get(), Qt::Key_Enter);
        QCOMPARE(finishes, 1);
        QCOMPARE(nexts, 1);

        // Finish is hidden and Next is disabled, so there is no default, and Return runs neither
        // handler.
        f.first->setVisibleButtons(WizardPage::Next | WizardPage::Cancel);
        QCOMPARE(f.wizard->defaultButton(), nullptr);
        QTest::keyClick(f.wizard.get(), Qt::Key_Return);
        QCOMPARE(nexts + finishes, 2);

        QTest::keyClick(f.wizard.get(), Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 1);
        // Without Cancel, Escape leaves the wizard through Finish, as on an outcome page; a page that
        // offers neither keeps the key to itself.
        f.first->setVisibleButtons(WizardPage::Finish);
        QTest::keyClick(f.wizard.get(), Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(finishes, 2);
        // Finish is visible but disabled, and Cancel is enabled but hidden, so Escape does
        // nothing.
        f.first->setEnabledButtons(WizardPage::Cancel);
        QTest::keyClick(f.wizard.get(), Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(finishes, 2);

        // A focused bar button takes Enter for itself.
        f.first->setVisibleButtons(WizardPage::Next | WizardPage::Cancel);
        f.first->setEnabledButtons(WizardPage::AllButtons);
        // With Cancel focused, Return clicks Cancel rather than the default Next.
        f.button(WizardPage::Cancel)->setFocus();
        QTest::keyClick(f.wizard.get(), Qt::Key_Return);
        QCOMPARE(cancelled.count(), 2);
        QCOMPARE(nexts, 1);
    }
};

QTEST_MAIN(tst_WizardControl)
#include "tst_WizardControl.moc"
