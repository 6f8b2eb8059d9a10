// The updater window without the network: its pages and controls, the parameters as the window shows
// them, the wizard's states and keys, and the ways out through ShutDownWizard.
// Covers updater/ui/FMain.cpp and its pages (WelcomePage.cpp, CheckingPage.cpp, ErrorPage.cpp,
// DownloadPage.cpp), MessageLabel.cpp, LinkLabel.cpp, and common/ElidedLabel.cpp.
#include "common/ElidedLabel.h"
#include "tests/support/Contrast.h"
#include "tests/updater/ui/WindowFixture.h"
#include "updater/ui/FMainLayout.h"
#include "updater/ui/WizardControl.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <cmath>

using wrenlift::WizardControl;
using wrenlift::WizardPage;

namespace {
// Whether the widget, drawn as it is, shows any pixel of this colour.
bool drawnIn(QWidget* widget, const QColor& color)
{
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() == color.rgb())
                return true;
        }
    }
    return false;
}

// The contrast of a text as drawn on the window's background: its darkest pixel against the most common
// one (the background).
double drawnContrast(QWidget* label)
{
    const QImage image = label->grab().toImage();
    QHash<QRgb, int> counts;
    QRgb darkest = qRgb(255, 255, 255);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            ++counts[pixel];
            if (qvx::test::luminance(pixel) < qvx::test::luminance(darkest))
                darkest = pixel;
        }
    }
    QRgb background = darkest;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background))
            background = it.key();
    }
    return qvx::test::contrast(darkest, background);
}
} // namespace

class tst_FMain : public QObject
{
    Q_OBJECT

private slots:
    void windowAndPages()
    {
        WindowFixture f({QStringLiteral("-VERSION:1.0")});
        wrenlift::TfrmMain& w = f.window();
        QCOMPARE(w.windowTitle(), QStringLiteral("Wrenlift"));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(f.activePage(), QStringLiteral("wzWelcome"));

        // The design's pages, in the wizard's order, as "name: title".
        const auto* wizard = f.child<WizardControl>("Wizard");
        QStringList pages;
        for (const WizardPage* page : wizard->pages())
            pages << page->objectName() + QStringLiteral(": ") + page->title();
        QCOMPARE(pages, QStringList({"wzWelcome: Welcome", "wzRetrieve: Checking for update",
                                     "wzError: Update failed or aborted", "wzDownload: Downloading update"}));
        QCOMPARE(wizard->pages().at(2)->subtitle(),
                 QStringLiteral("Wrenlift is unable to complete the update. Click finish to exit."));

        // A sample of the fixed places and looks.
        QCOMPARE(f.child<QLabel>("lblParams")->geometry(), QRect(32, 164, 513, 205));
        QCOMPARE(f.child<QLabel>("lblUpdateError")->geometry(), QRect(32, 87, 561, 258));
        QCOMPARE(f.child<QProgressBar>("pbXML")->geometry(), QRect(32, 164, 568, 17));
        QCOMPARE(f.child<QProgressBar>("pbDownload")->geometry(), QRect(32, 180, 568, 17));
        QCOMPARE(f.child<QFrame>("pnlUpdateInfo")->geometry(), QRect(32, 213, 568, 93));
        // The panel's values stand at x 96 unless the font makes a caption wider than that leaves room
        // for ("Installer file name:" in DejaVu Sans): then right of the widest caption.
        QCOMPARE(f.child<QLabel>("lblWebSite")->y(), 80);
        QVERIFY(f.child<QLabel>("lblWebSite")->x() >= 96);
        QVERIFY(f.child<QLabel>("lblWebSite")->x() > f.child<QLabel>("LabelFileName")->geometry().right());
        QCOMPARE(f.child<QLabel>("lblUpdateAvailable")->pos(), QPoint(128, 362));
        // "Latest version" is good news: not in an error's red, and easily read on the page.
        QVERIFY(!drawnIn(f.child<QLabel>("lblAleadyUpdated"), Qt::red));
        f.child<QLabel>("lblAleadyUpdated")->show();
        QVERIFY(drawnIn(f.child<QLabel>("lblAleadyUpdated"), QColor(0, 0, 0x80)));
        const double contrast = drawnContrast(f.child<QLabel>("lblAleadyUpdated"));
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
        f.child<QLabel>("lblAleadyUpdated")->hide();
        QVERIFY(drawnIn(f.child<QLabel>("lblUpdateAvailable"), QColor(0, 0, 0x80)));
        QVERIFY(drawnIn(f.child<QLabel>("lblURLWC"), Qt::blue));
        QVERIFY(drawnIn(f.child<QLabel>("lblDownloadURL"), Qt::blue));
        QVERIFY(!drawnIn(f.child<QLabel>("lblProgramNameWC"), Qt::blue));
        QVERIFY(f.child<QLabel>("lblExecuteDL")->font().underline());
        QCOMPARE(f.child<QLabel>("lblExecuteDL")->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(f.child<QLabel>("lblProgramNameWC")->font().bold());
        for (const char* hidden : {"pnlUpdateInfo", "ImageReady", "lblAleadyUpdated", "lblUpdateAvailable",
                                   "lblCompleteDL", "lblExecuteDL"})
            QVERIFY2(f.child<QWidget>(hidden)->isHidden(), hidden);
        QCOMPARE(f.text("lblProgressDL"), QStringLiteral("Download progress"));
        QCOMPARE(f.text("lblProgramName"), QStringLiteral("N/A"));
    }

    void parametersReachTheWelcomePage()
    {
        QTemporaryDir dir;
        const QString store = dir.path() + QStringLiteral("/downloads/new");
        const QString options = dir.path() + QStringLiteral("/opts.txt");
        QFile file(options);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("-NAME:\"Demo App\"\r\n; a comment\n-URL:https://pad.example.org/demo.xml");
        file.close();

        const QStringList args{"-version:2.1", "-OPTIONS:" + options, "-STORE:" + store, "-help"};
        WindowFixture f(args);
        QCOMPARE(f.activePage(), QStringLiteral("wzWelcome"));
        QCOMPARE(f.buttons(), QStringLiteral("Next Cancel"));
        QCOMPARE(f.text("lblParams"),
                 QStringList({"-version:2.1", "-OPTIONS:" + options, "", "-NAME:\"Demo App\"", "; a comment",
                              "-URL:https://pad.example.org/demo.xml", "-STORE:" + store, "-help"})
                     .join(QStringLiteral("\r\n")));
        QCOMPARE(f.text("lblProgramNameWC"), QStringLiteral("Demo App"));
        QCOMPARE(f.text("lblInstalledVersionWC"), QStringLiteral("2.1"));
        QCOMPARE(f.text("lblInstalledVersionCheck"), QStringLiteral("2.1"));
        // An address that carries its scheme is shown as given.
        QCOMPARE(f.text("lblURLWC"), QStringLiteral("https://pad.example.org/demo.xml"));
        QCOMPARE(f.text("lblURLCheck"), QStringLiteral("https://pad.example.org/demo.xml"));
        QVERIFY(QFileInfo(store).isDir());
        QCOMPARE(f.session().globalVars().StoreFolder, store + QLatin1Char('/'));
    }

    void withoutNameOrSchemeOnTheWelcomePage()
    {
        WindowFixture f({"-VERSION:3.0", "-URL:example.org/pad.xml"});
        QCOMPARE(f.text("lblProgramNameWC"), QStringLiteral("Unknown"));
        QCOMPARE(f.text("lblURLWC"), QStringLiteral("http://example.org/pad.xml"));
        QCOMPARE(f.session().globalVars().StoreFolder, f.folder() + QStringLiteral("Desktop/"));
    }

    void passwordsAndDirectionMarksAreNotShown()
    {
        WindowFixture f({"-VERSION:3.0", "-URL:me:secret@example.org/pad.xml", "-NAME:Demo\u202Eexe.txt"});
        QCOMPARE(f.text("lblURLWC"), QStringLiteral("http://example.org/pad.xml"));
        QCOMPARE(f.text("lblURLCheck"), QStringLiteral("http://example.org/pad.xml"));
        QCOMPARE(f.text("lblProgramNameWC"), QStringLiteral("Demo<U+202E>exe.txt"));
    }

    // Values longer than their room end where the gauges end, with their middle left out and the whole
    // text in a tool tip; short values are shown whole, without a tool tip.
    void longValuesAreElidedInTheMiddle()
    {
        const QString name = QStringLiteral("Demo ") + QString(200, u'n') + QStringLiteral(" End");
        const QString url =
            QStringLiteral("updates.example.org/") + QString(300, u'p') + QStringLiteral("/demo.xml");
        WindowFixture f({"-VERSION:1.0", "-NAME:" + name, "-URL:" + url});
        for (const char* label : {"lblProgramNameWC", "lblURLWC", "lblURLCheck"})
            QVERIFY2(f.child<qvx::ElidedLabel>(label), label);
        const auto check = [&](const char* objectName, const QString& whole) {
            auto* label = f.child<qvx::ElidedLabel>(objectName);
            QCOMPARE(label->text(), whole);
            QVERIFY2(label->mapTo(label->parentWidget(), QPoint(label->width(), 0)).x() <=
                         wrenlift::FMainLayout::contentRight,
                     objectName);
            const QString shown = label->shownText();
            QVERIFY2(shown.contains(u'…') && shown.startsWith(whole.left(8)) &&
                         shown.endsWith(whole.right(4)),
                     qPrintable(shown));
            QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
            QCoreApplication::sendEvent(label, &help);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), whole);
            QToolTip::hideText();
        };
        check("lblProgramNameWC", name);
        check("lblURLWC", "http://" + url);
        check("lblURLCheck", "http://" + url);

        auto* version = f.child<qvx::ElidedLabel>("lblInstalledVersionWC");
        QCOMPARE(version->shownText(), QStringLiteral("1.0"));
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), version->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(version, &help);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // A message with a path longer than a line (a store folder, an options file) wraps inside the path
    // rather than running past the page's edge: every part of it is drawn, over as many lines as it
    // needs.
    void longPathsInMessagesWrap()
    {
        const QString path =
            QStringLiteral("/nonexistent/") + QString(600, u'p') + QStringLiteral("/none.txt");
        WindowFixture f({"-VERSION:1.0", "-OPTIONS:" + path});
        QCOMPARE(f.activePage(), QStringLiteral("wzError"));
        auto* message = f.child<QLabel>("lblUpdateError");
        QCOMPARE(message->text(), "File " + path + " not found.");
        // Rows of the drawn message that hold any ink, counted as bands of text lines.
        const QImage image = message->grab().toImage();
        const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
        int lines = 0;
        bool inLine = false;
        for (int y = 0; y < image.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = image.pixel(x, y) != background;
            lines += ink && !inLine ? 1 : 0;
            inLine = ink;
        }
        // "File", the path cut at the edge and "not found." would make three lines.
        const int needed = message->fontMetrics().horizontalAdvance(message->text()) / message->width();
        QVERIFY2(needed >= 5, qPrintable(QString::number(needed)));
        QVERIFY2(lines >= needed,
                 qPrintable(QStringLiteral("%1 lines drawn, %2 needed").arg(lines).arg(needed)));
    }

    void selfCheckWithoutArguments()
    {
        WindowFixture f({}, QStringLiteral("updates.example.test"));
        QCOMPARE(f.activePage(), QStringLiteral("wzWelcome"));
        QVERIFY(f.text("lblParams")
                    .startsWith(QStringLiteral(
                        "No parameters provided. Wrenlift will check for an update of itself.\r\n\r\n")));
        QCOMPARE(f.text("lblProgramNameWC"), QStringLiteral("Wrenlift"));
        QCOMPARE(f.text("lblInstalledVersionWC"), QStringLiteral("1.0.0.8"));
        QCOMPARE(f.text("lblURLWC"), QStringLiteral("http://updates.example.test/xml/wrenlift.xml"));
    }

    void parameterFailures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("welcomeFilled");
        const QString missing = QStringLiteral("/nonexistent/none.txt");
        QTest::newRow("no version") << QStringList{"-help"} << "Version is not available." << false;
        QTest::newRow("missing options file, version given")
            << QStringList{"-OPTIONS:" + missing, "-VERSION:1.0"} << "File " + missing + " not found."
            << true;
        QTest::newRow("missing options file, no version")
            << QStringList{"-OPTIONS:" + missing} << "Version is not available." << false;
        // A file that exists but cannot be read.
        // The fixed sentence, then the system's reason on a line of its own.
        QTest::newRow("unreadable options file")
            << QStringList{"-VERSION:1.0", "-OPTIONS:/proc/self/mem"}
            << "Error reading options from /proc/self/mem.\nInput/output error" << true;
    }
    void parameterFailures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(bool, welcomeFilled);
        WindowFixture f(arguments);
        QCOMPARE(f.activePage(), QStringLiteral("wzError"));
        QCOMPARE(f.text("lblUpdateError"), message);
        QCOMPARE(f.buttons(), QStringLiteral("Finish"));
        QCOMPARE(f.text("lblInstalledVersionWC") != QStringLiteral("N/A"), welcomeFilled);

        QTest::keyClick(&f.window(), Qt::Key_Return); // Finish is the default button
        QCOMPARE(f.quits(), 1);
        QTest::keyClick(&f.window(), Qt::Key_Escape); // no Cancel on this page: Escape finishes
        QCOMPARE(f.quits(), 2);
    }

    void cancelAndEscapeEndTheProgram()
    {
        WindowFixture f({"-VERSION:1.0"});
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        QCOMPARE(f.child<WizardControl>("Wizard")->defaultButton(), f.child<QPushButton>("btnNext"));
        QTest::keyClick(&f.window(), Qt::Key_Escape);
        QCOMPARE(f.quits(), 1);
        QCOMPARE(f.activePage(), QStringLiteral("wzWelcome")); // nothing to abort
        f.press("btnCancel");
        QCOMPARE(f.quits(), 2);
    }
};

QTEST_MAIN(tst_FMain)
#include "tst_FMain.moc"
