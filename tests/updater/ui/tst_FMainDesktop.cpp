// The updater's window as desktop software: an error escaping a handler is reported with the shared
// error reporter and the wizard stays where it was; on a screen too small for its fixed size the
// window fits the screen, its pages scroll and the buttons stay reachable. Runs on an offscreen screen
// of 1280x800 at a scale of 2 (640x400 logical pixels), set up before the application starts.
// Covers updater/ui/FMain.cpp as desktop software, WizardControl.cpp scrolling its pages, and
// common/ErrorReporter.cpp and common/ScreenFit.cpp.
#include "common/ErrorReporter.h"
#include "tests/updater/ui/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

namespace {

const QStringList Arguments{QStringLiteral("-NAME:Demo"), QStringLiteral("-VERSION:1.0"),
                            QStringLiteral("-URL:http://127.0.0.1:9/pad.xml")};

// The widget's rectangle in its window's client area.
QRect inWindow(const QWidget* widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

} // namespace

class tst_FMainDesktop : public QObject
{
    Q_OBJECT
private slots:
    void errorInAHandlerIsReportedAndTheWizardStays()
    {
        WindowFixture fixture(Arguments);
        fixture.window().setQuitFunction([] { throw std::runtime_error("cannot end now"); });
        QString report;
        QString caption;
        bool answered = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &poll, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<qvx::ErrorReportDialog*>(widget);
                if (dialog && dialog->isVisible() && !answered) {
                    answered = true;
                    report = dialog->text();
                    caption = dialog->windowTitle();
                    dialog->accept();
                }
            }
        });
        poll.start(5);
        // Cancel pressed from the event loop, as a key or a click would press it.
        auto* cancel = fixture.child<QPushButton>("btnCancel");
        QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
        QTRY_VERIFY(answered);
        QCOMPARE(report, QStringLiteral("cannot end now"));
        QCOMPARE(caption, QStringLiteral("Wrenlift - Error"));
        QVERIFY(fixture.window().isVisible());
        QCOMPARE(fixture.activePage(), QStringLiteral("wzWelcome"));
        QCOMPARE(fixture.buttons(), QStringLiteral("Next Cancel"));
    }

    void fitsASmallScreenWithEveryButtonReachable()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(screen.size(), QSize(640, 400)); // 1280x800 at 200 %
        WindowFixture fixture(Arguments);
        wrenlift::TfrmMain& window = fixture.window();
        QTRY_VERIFY(window.height() <= screen.height());
        QVERIFY(window.width() <= screen.width());
        QVERIFY(screen.contains(window.frameGeometry()));
        for (const char* name : {"btnNext", "btnCancel"}) {
            const QRect button = inWindow(fixture.child<QPushButton>(name));
            QVERIFY2(window.rect().contains(button), name);
        }
        // The page scrolls: its lowest label can be brought into view.
        auto* pages = fixture.child<QScrollArea>("pagesScrollArea");
        QVERIFY(pages->verticalScrollBar()->maximum() > 0);
        auto* params = fixture.child<QLabel>("lblParams");
        pages->ensureWidgetVisible(params, 0, 0);
        QVERIFY(pages->viewport()->rect().contains(
            QRect(params->mapTo(pages->viewport(), QPoint(0, 0)), QSize(1, params->height()))));
        // Next still works from the bar.
        fixture.press("btnNext");
        QCOMPARE(fixture.activePage(), QStringLiteral("wzRetrieve"));
    }
};

int main(int argc, char** argv)
{
    // The screen: 1280x800 pixels, shown at 200 %.
    // Relative to the working folder: the platform's options end at a colon, so a drive letter ("C:")
    // would cut an absolute path short.
    QTemporaryDir config(QStringLiteral("screens-XXXXXX"));
    QFile screens(QDir::current().relativeFilePath(config.filePath(QStringLiteral("screens.json"))));
    if (!screens.open(QIODevice::WriteOnly))
        return 1;
    screens.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 800,
                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    qputenv("QT_SCALE_FACTOR", "2");
    qvx::GuardedApplication app(argc, argv, QStringLiteral("Wrenlift"));
    tst_FMainDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FMainDesktop.moc"
