// Every skin, internal and shipped in the skin folder, is readable: each kind of control the validator
// shows is rendered offscreen in the skin and its pixels are measured. Text needs a contrast of at
// least 4.5:1 against what lies behind it, disabled text at least 3:1, and the gauge's percentage
// must hold 4.5:1 at every fill level, over the filled part as over the empty one.
#include "validator/dialogs/WebLabel.h"
#include "validator/settings/SkinManager.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

double luminance(QRgb colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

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
                    if (!enabled && QLatin1String(all[i].name).startsWith(QLatin1String("selected")))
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
