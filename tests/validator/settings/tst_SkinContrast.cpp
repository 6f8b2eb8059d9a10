// Every skin, internal and shipped in the skin folder, is readable: each kind of control the validator
// shows is rendered offscreen in the skin and its pixels are measured. Text needs a contrast of at
// least 4.5:1 against what lies behind it, disabled text at least 3:1, and the gauge's percentage
// must hold 4.5:1 at every fill level, over the filled part as over the empty one. A check box is drawn
// as a box whose every side stands out at least 3:1 from what lies around it, checked or not, with the
// focus or without.
// Covers the skins of validator/settings/SkinManager.cpp and assets/validator/skins as drawn.
#include "tests/support/Contrast.h"
#include "validator/dialogs/WebLabel.h"
#include "validator/settings/SkinManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

using qvx::test::contrast;

// A control of one kind, in a plain parent as in a window, able to show and to drop its text.
struct Sample
{
    const char* name;
    std::function<QWidget*(QWidget* parent)> make;
    std::function<void(QWidget*, bool withText)> setText;
};

const QString Text = QStringLiteral("Wg 1234 KB/s");

QList<Sample> samples()
{
    return {
        {"label", [](QWidget* p) { return new QLabel(p); },
         [](QWidget* w, bool on) { static_cast<QLabel*>(w)->setText(on ? Text : QString()); }},
        {"web label", [](QWidget* p) { return new qvx::WebLabel(p); },
         [](QWidget* w, bool on) { static_cast<QLabel*>(w)->setText(on ? Text : QString()); }},
        {"button", [](QWidget* p) { return new QPushButton(p); },
         [](QWidget* w, bool on) { static_cast<QPushButton*>(w)->setText(on ? Text : QString()); }},
        {"default button",
         [](QWidget* p) {
             auto* b = new QPushButton(p);
             b->setDefault(true);
             return b;
         },
         [](QWidget* w, bool on) { static_cast<QPushButton*>(w)->setText(on ? Text : QString()); }},
        {"field", [](QWidget* p) { return new QLineEdit(p); },
         [](QWidget* w, bool on) { static_cast<QLineEdit*>(w)->setText(on ? Text : QString()); }},
        // The folder field's hint while it is empty; never shown disabled (a scan needs a folder).
        {"placeholder", [](QWidget* p) { return new QLineEdit(p); },
         [](QWidget* w, bool on) { static_cast<QLineEdit*>(w)->setPlaceholderText(on ? Text : QString()); }},
        {"group title", [](QWidget* p) { return new QGroupBox(p); },
         [](QWidget* w, bool on) { static_cast<QGroupBox*>(w)->setTitle(on ? Text : QString()); }},
        {"skin list",
         [](QWidget* p) {
             auto* c = new QComboBox(p);
             c->addItem(QString());
             return c;
         },
         [](QWidget* w, bool on) { static_cast<QComboBox*>(w)->setItemText(0, on ? Text : QString()); }},
        {"log line",
         [](QWidget* p) {
             auto* l = new QListWidget(p);
             l->addItem(QString());
             return l;
         },
         [](QWidget* w, bool on) { static_cast<QListWidget*>(w)->item(0)->setText(on ? Text : QString()); }},
        {"selected log line",
         [](QWidget* p) {
             auto* l = new QListWidget(p);
             l->addItem(QString());
             l->item(0)->setSelected(true);
             return l;
         },
         [](QWidget* w, bool on) { static_cast<QListWidget*>(w)->item(0)->setText(on ? Text : QString()); }},
        {"licence text", [](QWidget* p) { return new QPlainTextEdit(p); },
         [](QWidget* w, bool on) { static_cast<QPlainTextEdit*>(w)->setPlainText(on ? Text : QString()); }},
    };
}

// A parent standing for the window, so that what lies behind a control is what the skin puts there.
std::unique_ptr<QWidget> windowFor(QWidget*& control, const Sample& sample)
{
    auto window = std::make_unique<QWidget>();
    control = sample.make(window.get());
    sample.setText(control, true);
    control->setGeometry(
        10, 10, 220,
        sample.name == QLatin1String("log line") || sample.name == QLatin1String("selected log line") ||
                sample.name == QLatin1String("licence text") || sample.name == QLatin1String("group title")
            ? 80
            : std::max(30, control->sizeHint().height()));
    window->resize(240, control->height() + 20);
    window->ensurePolished();
    return window;
}

// The highest contrast between a pixel of the text and the same pixel without it: the glyphs' cores
// carry the text's own colour. 1 when the text does not show at all.
double textContrast(const QImage& withText, const QImage& without)
{
    double best = 1.0;
    for (int y = 0; y < withText.height(); ++y) {
        for (int x = 0; x < withText.width(); ++x) {
            const QRgb a = withText.pixel(x, y);
            const QRgb b = without.pixel(x, y);
            if (a != b)
                best = std::max(best, contrast(a, b));
        }
    }
    return best;
}

// How well the weakest side of the box stands out: along each side, away from the corners, the
// strongest contrast within its two outer pixels against the pixel just outside; the lowest of those.
double weakestSide(const QImage& image, const QRect& box)
{
    double weakest = 21.0;
    const auto side = [&](QPoint from, QPoint along, QPoint inward, int length) {
        for (int i = length / 5; i < length - length / 5; ++i) {
            const QPoint edge = from + along * i;
            const QRgb outside = image.pixel(edge - inward * 2);
            double best = 1.0;
            for (int depth = 0; depth < 2; ++depth)
                best = std::max(best, contrast(image.pixel(edge + inward * depth), outside));
            weakest = std::min(weakest, best);
        }
    };
    side(box.topLeft(), {1, 0}, {0, 1}, box.width());
    side(box.bottomLeft(), {1, 0}, {0, -1}, box.width());
    side(box.topLeft(), {0, 1}, {1, 0}, box.height());
    side(box.topRight(), {0, 1}, {-1, 0}, box.height());
    return weakest;
}

QStringList allSkins()
{
    qvx::SkinManager manager;
    manager.setSkinFolder(QStringLiteral(QVX_SKINS_DIR));
    return manager.skinNames();
}

} // namespace

class tst_SkinContrast : public QObject
{
    Q_OBJECT

private:
    qvx::SkinManager m_skins;

    void apply(const QString& skin)
    {
        m_skins.setSkinFolder(QStringLiteral(QVX_SKINS_DIR));
        m_skins.setActive(true);
        m_skins.setSkinName(skin);
        QCOMPARE(m_skins.skinName(), skin);
    }

private slots:
    void initTestCase()
    {
        // Folder skins that ship with the programs: the two of the source tree, next to the internal ones.
        const QStringList skins = allSkins();
        QVERIFY2(skins.contains(QStringLiteral("Aurora")) && skins.contains(QStringLiteral("Ink")),
                 qPrintable(skins.join(QLatin1String(", "))));
    }

    void controls_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<int>("sample");
        QTest::addColumn<bool>("enabled");
        const QList<Sample> all = samples();
        for (const QString& skin : allSkins()) {
            for (int i = 0; i < all.size(); ++i) {
                for (const bool enabled : {true, false}) {
                    if (!enabled && (QLatin1String(all[i].name).startsWith(QLatin1String("selected")) ||
                                     QLatin1String(all[i].name) == QLatin1String("placeholder")))
                        continue;
                    QTest::addRow("%s, %s%s", qPrintable(skin), all[i].name, enabled ? "" : ", disabled")
                        << skin << i << enabled;
                }
            }
        }
    }

    void controls()
    {
        QFETCH(QString, skin);
        QFETCH(int, sample);
        QFETCH(bool, enabled);
        apply(skin);
        const QList<Sample> all = samples();
        const Sample& kind = all.at(sample);
        QWidget* control = nullptr;
        const std::unique_ptr<QWidget> window = windowFor(control, kind);
        control->setEnabled(enabled);
        const QImage withText = window->grab().toImage();
        kind.setText(control, false);
        const QImage without = window->grab().toImage();
        const double measured = textContrast(withText, without);
        const double needed = enabled ? 4.5 : 3.0;
        QVERIFY2(
            measured >= needed,
            qPrintable(QStringLiteral("contrast %1:1, needed %2:1").arg(measured, 0, 'f', 2).arg(needed)));
    }

    void checkBoxOutline_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<bool>("inGroup");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("focused");
        for (const QString& skin : allSkins())
            for (const bool inGroup : {false, true})
                for (const bool checked : {false, true})
                    for (const bool focused : {false, true})
                        QTest::addRow("%s, %s%s%s", qPrintable(skin),
                                      inGroup ? "in a group" : "on the window", checked ? ", checked" : "",
                                      focused ? ", focused" : "")
                            << skin << inGroup << checked << focused;
    }

    // Drawn in a shown window, so that the focus can be where a user puts it.
    void checkBoxOutline()
    {
        QFETCH(QString, skin);
        QFETCH(bool, inGroup);
        QFETCH(bool, checked);
        QFETCH(bool, focused);
        apply(skin);
        QWidget window;
        window.resize(260, 120);
        QWidget* parent = &window;
        if (inGroup) {
            parent = new QGroupBox(QStringLiteral("Scan"), &window);
            parent->setGeometry(5, 5, 250, 110);
        }
        auto* box = new QCheckBox(QStringLiteral("Read from the disk"), parent);
        box->setGeometry(20, 40, 200, std::max(30, box->sizeHint().height()));
        box->setChecked(checked);
        auto* other = new QPushButton(QStringLiteral("Other"), &window);
        other->setGeometry(170, 85, 80, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        (focused ? static_cast<QWidget*>(box) : other)->setFocus();
        QTRY_COMPARE(box->hasFocus(), focused);

        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QVERIFY2(indicator.width() >= 8 && indicator.height() >= 8, "no room for a box");
        const QRect inWindow(box->mapTo(&window, indicator.topLeft()), indicator.size());
        const double measured = weakestSide(window.grab().toImage(), inWindow);
        QVERIFY2(
            measured >= 3.0,
            qPrintable(QStringLiteral("weakest side of the box %1:1, needed 3:1").arg(measured, 0, 'f', 2)));
    }

    void buttonsShowTheFocus_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<bool>("toolButton");
        for (const QString& skin : allSkins()) {
            QTest::addRow("%s, push button", qPrintable(skin)) << skin << false;
            QTest::addRow("%s, folder button", qPrintable(skin)) << skin << true;
        }
    }

    // A keyboard user sees where the focus is: the button with it differs from the same button
    // without it by at least 3:1 somewhere.
    void buttonsShowTheFocus()
    {
        QFETCH(QString, skin);
        QFETCH(bool, toolButton);
        apply(skin);
        QWidget window;
        window.resize(200, 60);
        QAbstractButton* button = nullptr;
        if (toolButton) {
            auto* tool = new QToolButton(&window);
            tool->setIcon(window.style()->standardIcon(QStyle::SP_DirOpenIcon));
            tool->setGeometry(10, 10, 30, 26);
            button = tool;
        } else {
            button = new QPushButton(QStringLiteral("&Start"), &window);
            button->setGeometry(10, 10, 100, 30);
        }
        auto* other = new QLineEdit(&window);
        other->setGeometry(120, 10, 70, 26);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        const QImage without = button->grab().toImage();
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        const QImage with = button->grab().toImage();
        QCOMPARE(with.size(), without.size());
        const double measured = textContrast(with, without);
        QVERIFY2(measured >= 3.0,
                 qPrintable(QStringLiteral("focus shown at %1:1, needed 3:1").arg(measured, 0, 'f', 2)));
    }

    void gaugeTextAtEveryFillLevel_data()
    {
        QTest::addColumn<QString>("skin");
        for (const QString& skin : allSkins())
            QTest::newRow(qPrintable(skin)) << skin;
    }

    // Where the glyphs lie, and how much of each pixel they cover, is found with a probe that paints
    // the same gauge in colours of its own: magenta text over a green empty part and a blue filled
    // part, so that the red channel alone tells the cover. From the cover, the skin's picture with and
    // without the text gives the colour of the skin's text at that pixel, whatever lies behind.
    void gaugeTextAtEveryFillLevel()
    {
        QFETCH(QString, skin);
        apply(skin);
        QWidget window;
        auto* gauge = new QProgressBar(&window);
        gauge->setRange(0, 100);
        gauge->setGeometry(10, 10, 300, 24);
        window.resize(320, 44);
        QWidget probeWindow;
        auto* probe = new QProgressBar(&probeWindow);
        probe->setRange(0, 100);
        probe->setGeometry(gauge->geometry());
        probeWindow.resize(window.size());
        probe->setStyleSheet(QStringLiteral("QProgressBar { color: #ff00ff; background-color: #00ff00; }"
                                            "QProgressBar::chunk { background-color: #0000ff; }"));
        probe->setTextVisible(true);

        double worst = 21.0;
        int worstLevel = -1;
        for (int level = 0; level <= 100; ++level) {
            gauge->setValue(level);
            probe->setValue(level);
            gauge->setTextVisible(true);
            const QImage withText = window.grab().toImage();
            const QImage glyphs = probeWindow.grab().toImage();
            gauge->setTextVisible(false);
            const QImage without = window.grab().toImage();
            int covered = 0;
            for (int y = 0; y < glyphs.height(); ++y) {
                for (int x = 0; x < glyphs.width(); ++x) {
                    const QRgb g = glyphs.pixel(x, y);
                    // Pixels of the text, covered at least two thirds: green and blue stay apart.
                    if (qRed(g) < 170 || (qGreen(g) != 0 && std::abs(qRed(g) + qGreen(g) - 255) > 2))
                        continue;
                    ++covered;
                    const double cover = qRed(g) / 255.0;
                    const QRgb shown = withText.pixel(x, y);
                    const QRgb behind = without.pixel(x, y);
                    const auto textChannel = [cover](int p, int b) {
                        return std::clamp(static_cast<int>(std::lround((p - (1 - cover) * b) / cover)), 0,
                                          255);
                    };
                    const QRgb text = qRgb(textChannel(qRed(shown), qRed(behind)),
                                           textChannel(qGreen(shown), qGreen(behind)),
                                           textChannel(qBlue(shown), qBlue(behind)));
                    const double c = contrast(text, behind);
                    if (c < worst) {
                        worst = c;
                        worstLevel = level;
                    }
                }
            }
            QVERIFY2(covered > 20, qPrintable(QStringLiteral("no text found at %1%").arg(level)));
        }
        QVERIFY2(
            worst >= 4.5,
            qPrintable(
                QStringLiteral("contrast %1:1 at %2%, needed 4.5:1").arg(worst, 0, 'f', 2).arg(worstLevel)));
    }
};

QTEST_MAIN(tst_SkinContrast)
#include "tst_SkinContrast.moc"
