// The validator window on small screens: maximised in the detailed view, the log keeps several rows
// in sight on every screen the window fits, the buttons stay on the screen, and where the screen has
// room the design's distances are kept. The screens lie side by side on offscreen, each with its own
// scale, set up before the application starts.
// Covers validator/ui/MainFormGeometry.cpp and common/ScreenFit.cpp.
#include "common/ErrorReporter.h"
#include "tests/validator/ui/WindowTestSupport.h"
#include "validator/ui/MainForm.h"
#include "validator/ui/MainFormLayout.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace layout = qvx::MainFormLayout;

namespace {

struct Screen
{
    const char* name;
    int width;
    int height;
    const char* scale;
};

// Side by side in device pixels, in this order.
constexpr Screen kScreens[] = {
    {"1366x768@1", 1366, 768, "1"},     {"1366x768@1.5", 1366, 768, "1.5"}, {"1366x768@2", 1366, 768, "2"},
    {"1280x800@1.5", 1280, 800, "1.5"}, {"1920x1080@1", 1920, 1080, "1"},
};

using Window = LayoutWindow;

QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

int bottomOf(const QWidget* widget)
{
    return widget->y() + widget->height();
}

} // namespace

class tst_MainFormSmallScreens : public QObject
{
    Q_OBJECT

private slots:
    void detailedViewKeepsRowsOfTheLog_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QSize>("logical");
        QTest::addColumn<bool>("roomy"); // the design leaves three rows of the log in sight: it stays
        QTest::newRow("1366x768 at 100 %") << "1366x768@1" << QSize(1366, 768) << true;
        QTest::newRow("1366x768 at 150 %") << "1366x768@1.5" << QSize(911, 512) << true;
        QTest::newRow("1366x768 at 200 %") << "1366x768@2" << QSize(683, 384) << false;
        QTest::newRow("1280x800 at 150 %") << "1280x800@1.5" << QSize(853, 533) << true;
        QTest::newRow("1920x1080 at 100 %") << "1920x1080@1" << QSize(1920, 1080) << true;
    }
    void detailedViewKeepsRowsOfTheLog()
    {
        QFETCH(QString, screen);
        QFETCH(QSize, logical);
        QFETCH(bool, roomy);
        QScreen* target = screenNamed(screen);
        QVERIFY(target);
        const QRect available = target->availableGeometry();
        QCOMPARE(available.size(), logical);

        // Opened on the first screen and moved to the one of the row, as a user would drag it.
        Window win;
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        win.w.windowHandle()->setScreen(target);
        win.w.move(available.topLeft());
        QTRY_COMPARE(win.w.screen(), target);
        // The compact view fits the screen, its buttons in the client area.
        auto* scan = win.get<QPushButton>("btnScan");
        QTRY_VERIFY(win.w.frameGeometry().height() <= available.height());
        QTRY_COMPARE(bottomOf(scan) + layout::margin, win.w.centralWidget()->height());
        win.get<QAction>("actMore")->trigger();
        win.w.showMaximized();
        QTRY_VERIFY(win.w.isMaximized());
        // Maximised: as wide as the screen (a scale of 1.5 rounds the logical width either way).
        QTRY_VERIFY(win.w.frameGeometry().width() >= available.width() - 1);

        auto* list = win.get<QListWidget>("lbLog");
        QTRY_VERIFY(win.w.frameGeometry().height() <= available.height());
        QTRY_VERIFY(win.get("gbLog")->isVisible());
        // The buttons below the log, in the client area, on the screen.
        const QWidget* client = win.w.centralWidget();
        QTRY_COMPARE(bottomOf(scan) + layout::margin, client->height());
        QVERIFY(bottomOf(win.get("gbLog")) <= scan->y());
        // Rows whole in sight, of a log longer than the window.
        for (int i = 0; i < 20; ++i)
            list->addItem(QStringLiteral("/srv/archive/IMG_%1.jpg: input/output error").arg(i));
        QApplication::processEvents();
        int rows = 0;
        for (int i = 0; i < list->count(); ++i)
            rows += list->viewport()->rect().contains(list->visualItemRect(list->item(i))) ? 1 : 0;
        QVERIFY2(rows >= layout::leastLogRows, qPrintable(QStringLiteral("%1 rows in %2 px, window %3x%4")
                                                              .arg(rows)
                                                              .arg(list->viewport()->height())
                                                              .arg(win.w.width())
                                                              .arg(win.w.height())));
        // For a look at the window as drawn: QVX_TEST_SCREENSHOT names a folder (ending in a slash).
        if (qEnvironmentVariableIsSet("QVX_TEST_SCREENSHOT"))
            win.w.grab().save(qEnvironmentVariable("QVX_TEST_SCREENSHOT") + screen + QStringLiteral(".png"));
        if (roomy) {
            // The design's distances where the screen has room for them.
            QCOMPARE(win.get("gbOptions")->pos(), QPoint(layout::margin, layout::margin));
            QCOMPARE(win.get("gbProgress")->y(), bottomOf(win.get("gbOptions")) + layout::margin);
            QCOMPARE(win.get("gbLog")->y(), bottomOf(win.get("gbProgress")) + layout::margin);
        }
    }
};

int main(int argc, char** argv)
{
    // Relative to the working folder: the platform's options end at a colon, so a drive letter ("C:")
    // would cut an absolute path short.
    QTemporaryDir config(QStringLiteral("screens-XXXXXX"));
    const QString screens = QDir::current().relativeFilePath(config.filePath(QStringLiteral("screens.json")));
    QByteArray json = R"({"screens": [)";
    QByteArray scales;
    int x = 0;
    for (const Screen& screen : kScreens) {
        if (x > 0) {
            json += ',';
            scales += ';';
        }
        json += QStringLiteral(R"({"name": "%1", "x": %2, "y": 0, "width": %3, "height": %4,)"
                               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})")
                    .arg(QLatin1String(screen.name))
                    .arg(x)
                    .arg(screen.width)
                    .arg(screen.height)
                    .toUtf8();
        scales += QByteArray(screen.name) + '=' + screen.scale;
        x += screen.width;
    }
    json += "]}";
    writeText(screens, json);
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    qputenv("QT_SCREEN_SCALE_FACTORS", scales);
    qvx::GuardedApplication app(argc, argv, QStringLiteral("Quorvex"));
    tst_MainFormSmallScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MainFormSmallScreens.moc"
