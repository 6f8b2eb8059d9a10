// The about dialog: version text, maker, and links that open their addresses.
// Covers validator/dialogs/AboutForm.cpp and WebLabel.cpp, and DialogLayout.cpp through the layout checks.
#include "QvxVersion.h"
#include "tests/validator/dialogs/LayoutChecks.h"
#include "validator/dialogs/AboutForm.h"
#include "validator/dialogs/WebLabel.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class tst_AboutForm : public QObject
{
    Q_OBJECT
public slots:
    // Registered in init as the handler for both http and https, so a click on a link records its
    // address here instead of opening a browser. QDesktopServices finds it by name, which is why
    // it is a public slot.
    void openUrl(const QUrl& url) { m_opened << url; }

private slots:
    void init();
    void cleanup();
    void showsVersionAndMaker_data();
    void showsVersionAndMaker();
    void linksOpenTheirAddresses();
    void withoutUpdatesTheRowIsLeftOut();
    void closes();

private:
    // Addresses passed to openUrl, in order. It is cleared in init and again before each click, so
    // a comparison sees only that click's address.
    QList<QUrl> m_opened;
};

void tst_AboutForm::init()
{
    m_opened.clear();
    // Both schemes are routed here so a link is caught whichever one its address uses. cleanup
    // unsets them again, so QDesktopServices does not keep calling this object after the test
    // function ends.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

void tst_AboutForm::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void tst_AboutForm::showsVersionAndMaker_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("this release") << QStringLiteral(QVX_VERSION_TEXT);
    QTest::newRow("no version") << QString();
}

void tst_AboutForm::showsVersionAndMaker()
{
    QFETCH(QString, version);
    qvx::TfrmAbout dialog(version);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lVersion"))->text(), version);
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("lblFreeware"))
                ->text()
                .contains(QStringLiteral(QVX_MAKER_NAME)));

    const auto* home = dialog.findChild<QLabel*>(QStringLiteral("lHomeURL"));
    const auto* close = dialog.findChild<QPushButton*>(QStringLiteral("btnClose"));
    // The dialog's size follows its controls: 8 pixels past the close button's right edge, and 8
    // pixels below the home link, which is taken as the lowest control.
    QCOMPARE(dialog.width(), close->x() + close->width() + 8);
    QCOMPARE(dialog.height(), home->y() + home->height() + 8);
    verifyFixedAndTidy(dialog);
}

void tst_AboutForm::linksOpenTheirAddresses()
{
    qvx::TfrmAbout dialog(QStringLiteral(QVX_VERSION_TEXT));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Each pair is a link label's object name and the address it must both show and open.
    const std::pair<const char*, const char*> links[] = {
        {"lHomeURL", QVX_HOME_URL}, {"lSupportURL", QVX_SUPPORT_URL}, {"lUpdatesURL", QVX_UPDATES_URL}};
    for (const auto& [name, address] : links) {
        auto* label = dialog.findChild<qvx::WebLabel*>(QString::fromLatin1(name));
        QVERIFY(label);
        QCOMPARE(label->text(), QString::fromUtf8(address));
        // Cleared before each click, so the list must hold exactly that label's address.
        m_opened.clear();
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QString::fromUtf8(address))});
    }
    // Caption labels only need some text; their wording is not checked.
    for (const char* caption : {"lblHomeURL", "lblSupportURL", "lblUpdatesURL", "lblDescription"})
        QVERIFY(!dialog.findChild<QLabel*>(QString::fromLatin1(caption))->text().isEmpty());
}

// A build with no update server: no updates row, and no gap where it was.
void tst_AboutForm::withoutUpdatesTheRowIsLeftOut()
{
    qvx::TfrmAbout with(QStringLiteral(QVX_VERSION_TEXT));
    qvx::TfrmAbout without(QStringLiteral(QVX_VERSION_TEXT), false);
    without.show();
    QVERIFY(QTest::qWaitForWindowExposed(&without));
    QVERIFY(!without.findChild<QLabel*>(QStringLiteral("lUpdatesURL"))->isVisible());
    QVERIFY(!without.findChild<QLabel*>(QStringLiteral("lblUpdatesURL"))->isVisible());
    const auto* support = without.findChild<QLabel*>(QStringLiteral("lSupportURL"));
    const auto* home = without.findChild<QLabel*>(QStringLiteral("lHomeURL"));
    // Home sits 4 pixels under support, and the dialog ends 8 pixels under home. With the updates
    // row gone, the dialog comes out shorter than the full one.
    QCOMPARE(home->y(), support->y() + support->height() + 4);
    QCOMPARE(without.height(), home->y() + home->height() + 8);
    QVERIFY(without.height() < with.height());
    verifyFixedAndTidy(without);
}

void tst_AboutForm::closes()
{
    // Closed once with the button and once with the action. The zero-delay timer fires only after
    // exec has started its event loop. Closing earlier would leave exec to show the dialog again
    // and wait.
    for (const char* how : {"btnClose", "actClose"}) {
        qvx::TfrmAbout dialog(QStringLiteral(QVX_VERSION_TEXT));
        QTimer::singleShot(0, &dialog, [&] {
            // A name with no button of that name is looked up as an action instead.
            if (auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(how)))
                button->click();
            else
                dialog.findChild<QAction*>(QString::fromLatin1(how))->trigger();
        });
        dialog.exec();
        QVERIFY(!dialog.isVisible());
    }
}

QTEST_MAIN(tst_AboutForm)
#include "tst_AboutForm.moc"
