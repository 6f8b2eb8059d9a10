// The validator window's places: the groups and buttons where the layout table puts them in both views,
// and no text cut or covered at any font or skin: the one the window starts with, a wide face, a far
// larger one (the system's font as the window opens: under a skin, Qt passes no later change on to the
// controls), and each skin that ships, also chosen while the window is open.
// Covers validator/ui/MainFormLayout.h and MainFormGeometry.cpp, and common/ElidedLabel.cpp.
#include "common/ElidedLabel.h"
#include "tests/support/LayoutFonts.h"
#include "tests/validator/ui/WindowTestSupport.h"
#include "validator/settings/SkinManager.h"
#include "validator/ui/MainForm.h"
#include "validator/ui/MainFormLayout.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace layout = qvx::MainFormLayout;

namespace {

using Window = LayoutWindow;

int bottomOf(const QWidget* widget)
{
    return widget->y() + widget->height();
}

QString named(const QWidget* widget)
{
    return widget->objectName();
}

// Where a group's title ends: its contents begin below it.
int titleBottom(const QGroupBox* group)
{
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title =
        group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    return title.bottom() + 1;
}

// The first text of the window that is cut short or covered, or what is not where the table says;
// empty when there is none. A message rather than a failed check, so that tests can wait for it.
QString firstProblem(Window& win)
{
    QMainWindow& w = win.w;
    const QWidget* client = w.centralWidget();
    auto* options = win.get<QGroupBox>("gbOptions");
    auto* progress = win.get<QGroupBox>("gbProgress");
    auto* log = win.get<QGroupBox>("gbLog");
    auto* folder = win.get<QLineEdit>("edDir");
    auto* browse = win.get<QToolButton>("btnBrowseFolder");
    auto* list = win.get<QListWidget>("lbLog");
    const QList<QPushButton*> buttons{win.get<QPushButton>("btnScan"), win.get<QPushButton>("btnExit"),
                                      win.get<QPushButton>("btnDetails")};

    // The table's distances.
    if (options->geometry() !=
        QRect(layout::margin, layout::margin, w.width() - 2 * layout::margin, options->height()))
        return QStringLiteral("gbOptions is not 8 pixels inside the client area");
    if (progress->y() != bottomOf(options) + layout::margin || progress->width() != options->width())
        return QStringLiteral("gbProgress does not follow gbOptions");
    if (browse->y() != layout::browseTop ||
        browse->x() + browse->width() + layout::browseRightGap != options->width())
        return QStringLiteral("btnBrowseFolder is not at its place");
    if (folder->x() + folder->width() != browse->x())
        return QStringLiteral("edDir does not end where btnBrowseFolder begins");
    const int buttonsTop =
        log->isVisible() ? bottomOf(log) + layout::margin : bottomOf(progress) + layout::margin;
    for (int i = 0; i < buttons.size(); ++i) {
        const QPushButton* button = buttons[i];
        const int left = layout::buttonRowLeft(w.width(), buttons[0]->width()) +
                         i * (buttons[0]->width() + layout::margin);
        if (button->pos() != QPoint(left, buttonsTop) || button->size() != buttons[0]->size())
            return QStringLiteral("%1 at %2,%3 %4x%5, not in the button row at %6,%7")
                       .arg(named(button))
                       .arg(button->x())
                       .arg(button->y())
                       .arg(button->width())
                       .arg(button->height())
                       .arg(left)
                       .arg(buttonsTop) +
                   QStringLiteral(" window %1x%2").arg(w.width()).arg(w.height());
    }
    if (client->height() != buttonsTop + buttons[0]->height() + layout::margin)
        return QStringLiteral("the client area does not end 8 pixels below the buttons");
    if (log->isVisible() && (bottomOf(list) + layout::logInnerEdge != log->height() ||
                             list->x() + list->width() + layout::logInnerEdge != log->width()))
        return QStringLiteral("lbLog does not fill its group");

    // Titles above what their groups hold.
    for (const QGroupBox* group : {options, progress, log}) {
        if (!group->isVisible())
            continue;
        if (QFontMetrics(group->font()).horizontalAdvance(group->title()) > group->width())
            return named(group) + QStringLiteral(": title cut");
        for (const QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isHidden())
                continue;
            if (child->y() < titleBottom(group))
                return named(child) + QStringLiteral(" under the title of ") + named(group);
            if (!group->rect().contains(child->geometry()))
                return named(child) + QStringLiteral(" runs out of ") + named(group);
        }
    }
    // Every caption and figure as the window shows it before a scan, whole and apart from the others.
    const QList<QLabel*> labels = progress->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    if (labels.size() != 17)
        return QStringLiteral("%1 labels in gbProgress").arg(labels.size());
    for (const QLabel* label : labels) {
        const QFontMetrics metrics(label->font());
        if (label->width() < metrics.horizontalAdvance(label->text()) || label->height() < metrics.height())
            return named(label) + QStringLiteral(": \"") + label->text() + QStringLiteral("\" cut");
    }
    const QList<QWidget*> figures = progress->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* a : figures)
        for (const QWidget* b : figures)
            if (a != b && a->geometry().intersects(b->geometry()))
                return named(a) + QStringLiteral(" covers ") + named(b);
    if (progress->findChild<QProgressBar*>(QStringLiteral("pbAll"))->height() <
        progress->findChild<QProgressBar*>(QStringLiteral("pbAll"))->minimumSizeHint().height())
        return QStringLiteral("pbAll too low");
    if (folder->height() < folder->minimumSizeHint().height())
        return QStringLiteral("edDir too low");

    // Each button wide and tall enough for every caption it can carry, tried on a button itself so that
    // its font and skin count.
    const QStringList captions{QStringLiteral("&Start"), QStringLiteral("&Stop"),
                               win.get<QAction>("actClose")->text(), win.get<QAction>("actMore")->text(),
                               win.get<QAction>("actLess")->text()};
    QPushButton* probe = buttons[1];
    const QString shown = probe->text();
    QString tooSmall;
    for (const QString& caption : captions) {
        probe->setText(caption);
        if (probe->sizeHint().width() > probe->width() || probe->sizeHint().height() > probe->height())
            tooSmall = caption;
    }
    probe->setText(shown);
    if (!tooSmall.isEmpty())
        return QStringLiteral("the buttons are too small for \"") + tooSmall + QLatin1Char('"');
    // Nothing in the client area covers anything else.
    const QList<QWidget*> placed{options, progress, log, buttons[0], buttons[1], buttons[2]};
    for (const QWidget* a : placed)
        for (const QWidget* b : placed)
            if (a != b && a->isVisible() && b->isVisible() && a->geometry().intersects(b->geometry()))
                return named(a) + QStringLiteral(" covers ") + named(b);
    return {};
}

} // namespace

class tst_MainFormLayout : public QObject
{
    Q_OBJECT

private slots:
    void buttonRowIsCentred_data()
    {
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<int>("buttonWidth");
        QTest::addColumn<int>("left");
        QTest::newRow("as the window opens") << 560 << 96 << 128;
        QTest::newRow("odd space halved toward zero") << 561 << 96 << 128;
        QTest::newRow("narrowest window") << 450 << 96 << 73;
        QTest::newRow("buttons wider than the window") << 200 << 100 << -58;
    }
    void buttonRowIsCentred()
    {
        QFETCH(int, clientWidth);
        QFETCH(int, buttonWidth);
        QTEST(layout::buttonRowLeft(clientWidth, buttonWidth), "left");
    }

    void noTextIsCutOrCovered_data() { qvx::test::addLayoutFontRows(); }
    void noTextIsCutOrCovered()
    {
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        // The system's font, as the window finds it when it opens.
        const QFont systemFont = QApplication::font();
        const auto restoreFont = qScopeGuard([&systemFont] { QApplication::setFont(systemFont); });
        if (pixelSize > 0)
            QApplication::setFont(qvx::test::layoutFont(QApplication::font(), family, pixelSize));
        Window win;
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        QCOMPARE(QFontMetrics(win.get("sLabel1")->font()).height(),
                 QFontMetrics(QApplication::font()).height());
        QTRY_COMPARE(firstProblem(win), QString());
        const int compactHeight = win.w.height();
        QCOMPARE(win.w.minimumHeight(), compactHeight);
        QCOMPARE(win.w.maximumHeight(), compactHeight);
        // 450 by 550 at least; more where the font needs it.
        QVERIFY(win.w.minimumWidth() >= layout::minimumWidth);
        if (pixelSize <= 11)
            QCOMPARE(win.w.minimumWidth(), layout::minimumWidth);

        win.get<QAction>("actMore")->trigger();
        QVERIFY(win.w.minimumWidth() >= layout::minimumWidth);
        QVERIFY(win.w.minimumHeight() >= layout::detailedMinimumHeight);
        if (pixelSize <= 11)
            QCOMPARE(win.w.minimumSize(), QSize(layout::minimumWidth, layout::detailedMinimumHeight));
        QTRY_COMPARE(firstProblem(win), QString());
        win.w.resize(0, 0); // as small as the window goes
        QTRY_COMPARE(firstProblem(win), QString());
        win.get<QAction>("actLess")->trigger();
        QCOMPARE(win.w.height(), compactHeight);
        QTRY_COMPARE(firstProblem(win), QString());
    }

    void eachSkinFits_data()
    {
        QTest::addColumn<QString>("skin");
        // The built-in skins, and the folder skins that ship beside the program.
        for (const QString& skin : qvx::SkinManager::internalSkinNames() + QStringList{"Aurora", "Ink"})
            QTest::newRow(qPrintable(skin)) << skin;
    }
    void eachSkinFits()
    {
        QFETCH(QString, skin);
        Window win;
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        auto* skins = win.get<qvx::SkinManager>("smApplication");
        skins->setSkinName(skin);
        QCOMPARE(skins->skinName(), skin);
        QTRY_COMPARE(firstProblem(win), QString());
        win.get<QAction>("actMore")->trigger();
        QTRY_COMPARE(firstProblem(win), QString());
        // Chosen while the log is shown, a skin keeps the detailed view and its height.
        const int height = win.w.height();
        skins->setSkinName(qvx::SkinManager::internalSkinNames().constFirst());
        QTRY_COMPARE(firstProblem(win), QString());
        QVERIFY(win.get("gbLog")->isVisible());
        QCOMPARE(win.w.height(), height);
        skins->setSkinName(skin);
        win.get<QAction>("actLess")->trigger();
        QTRY_COMPARE(firstProblem(win), QString());
    }

    // A path longer than its row gives way in its middle: where it starts and the file's name stay in
    // sight, the window keeps its width, and the label's text is still the whole path.
    void longPathsGiveWayInTheirMiddle()
    {
        Window win;
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        const int width = win.w.width();
        QString path = QStringLiteral("/srv/archive");
        for (int i = 0; i < 40; ++i)
            path += QStringLiteral("/folder %1").arg(i);
        path += QStringLiteral("/IMG_0042.jpg");
        for (const char* name : {"lScanning", "lCurrentFile"}) {
            auto* label = qobject_cast<qvx::ElidedLabel*>(win.get<QLabel>(name));
            QVERIFY2(label, name);
            label->setText(QStringLiteral("/srv/short.bin"));
            QCOMPARE(label->shownText(), QStringLiteral("/srv/short.bin"));
            label->setText(path);
            QCOMPARE(label->text(), path);
            const QString shown = label->shownText();
            QVERIFY2(shown.startsWith(QStringLiteral("/srv/")) &&
                         shown.endsWith(QStringLiteral("/IMG_0042.jpg")) && shown.contains(QChar(0x2026)),
                     qPrintable(shown));
            QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
            QCOMPARE(win.w.width(), width);
        }
    }
};

QTEST_MAIN(tst_MainFormLayout)
#include "tst_MainFormLayout.moc"
