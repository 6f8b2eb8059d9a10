// The window's places: every control of the layout table where the table puts it, and no text cut or
// covered at any font, the one the table was drawn for, a wider one or a far larger one.
// Covers updater/ui/FMainLayout.h, FormPage.cpp and PageParts.cpp, on every page of the wizard.
#include "common/ElidedLabel.h"
#include "tests/support/LayoutFonts.h"
#include "tests/updater/ui/WindowFixture.h"
#include "updater/ui/FMainLayout.h"
#include "updater/ui/WizardControl.h"

#include <QFrame>
#include <QLabel>
#include <QTest>

namespace {

using wrenlift::WizardControl;
using wrenlift::WizardPage;
using wrenlift::FMainLayout::Place;

QList<QWidget*> placedControls(const QWidget* window)
{
    QList<QWidget*> controls;
    for (const Place& place : wrenlift::FMainLayout::places) {
        auto* control = window->findChild<QWidget*>(QString::fromUtf8(place.name.data(), place.name.size()));
        if (control)
            controls << control;
    }
    return controls;
}

// Every label of every page of the wizard, those of the checking page's panel too, also those not shown
// yet.
QList<QLabel*> pageLabels(const QWidget* window)
{
    QList<QLabel*> labels;
    for (const WizardPage* page : window->findChild<WizardControl*>(QStringLiteral("Wizard"))->pages())
        labels += page->findChildren<QLabel*>();
    return labels;
}

// The two messages of the checking page share one place; only one of them is ever shown.
bool sharePlaceByDesign(const QWidget* a, const QWidget* b)
{
    const QStringList pair{QStringLiteral("lblAleadyUpdated"), QStringLiteral("lblUpdateAvailable")};
    return a->objectName() != b->objectName() && pair.contains(a->objectName()) &&
           pair.contains(b->objectName());
}

} // namespace

class tst_FMainLayout : public QObject
{
    Q_OBJECT
private slots:
    void controlsStandWhereTheTableSays();
    void noTextIsCutOrCovered_data();
    void noTextIsCutOrCovered();
};

void tst_FMainLayout::controlsStandWhereTheTableSays()
{
    WindowFixture f({QStringLiteral("-VERSION:1.0"), QStringLiteral("-URL:example.org/pad.xml")});
    const QList<QWidget*> controls = placedControls(&f.window());
    QCOMPARE(controls.size(), std::size(wrenlift::FMainLayout::places));
    for (const QWidget* control : controls) {
        const Place place = wrenlift::FMainLayout::place(control->objectName().toStdString());
        // Values stand right of their captions: at the table's place, or further right when the font
        // makes a caption wider than the table allows. Rows move down only when a font makes them taller.
        QVERIFY2(control->x() >= place.at.x() && control->y() >= place.at.y(),
                 qPrintable(control->objectName()));
        if (control->objectName().startsWith(QLatin1String("lbl")))
            continue;
        QCOMPARE(control->x(), place.at.x());
        if (place.size.height() > 0)
            QCOMPARE(control->size(), place.size);
    }
    // Every control of every page has its place in the table: one added without a place would stand in
    // the page's corner, under its header.
    for (const WizardPage* page : f.child<WizardControl>("Wizard")->pages()) {
        for (const QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY2(!wrenlift::FMainLayout::place(control->objectName().toStdString()).name.empty(),
                     qPrintable(page->objectName() + QStringLiteral(": ") + control->objectName()));
        }
    }
    // The panel's rows start at its top, a row at least every 16 pixels.
    const auto* website = f.child<QLabel>("LabelWebSite");
    QCOMPARE(f.child<QLabel>("LabelProgramName")->pos(), QPoint(0, 0));
    QVERIFY(website->y() >= 5 * wrenlift::FMainLayout::panelRowPitch);
}

void tst_FMainLayout::noTextIsCutOrCovered_data()
{
    qvx::test::addLayoutFontRows();
}

void tst_FMainLayout::noTextIsCutOrCovered()
{
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    WindowFixture f({QStringLiteral("-VERSION:1.0.0.8"), QStringLiteral("-NAME:Demo App"),
                     QStringLiteral("-URL:updates.example.org/xml/demo-app.xml")});
    if (pixelSize > 0)
        f.window().setFont(qvx::test::layoutFont(f.window().font(), family, pixelSize));
    const int pageWidth = wrenlift::FMainLayout::outerSize.width();
    const QList<QLabel*> labels = pageLabels(&f.window());
    QVERIFY(labels.size() > 30);
    for (const QLabel* label : labels) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        const QFontMetrics metrics(label->font());
        const QString name = label->objectName();
        if (label->wordWrap()) {
            // Wrapped within the page and tall enough for every line.
            QVERIFY2(label->x() + label->width() <= pageWidth, qPrintable(name));
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(name));
            continue;
        }
        // A value too long for its room at a large font ends where the gauges end and shows its middle
        // elided (its whole text in a tool tip); every other text is shown whole.
        const auto* value = qobject_cast<const qvx::ElidedLabel*>(label);
        if (value && value->isElided()) {
            const int right = value->mapTo(value->window(), QPoint(value->width(), 0)).x() -
                              value->window()
                                  ->findChild<QWidget*>(QStringLiteral("wzWelcome"))
                                  ->mapTo(value->window(), QPoint(0, 0))
                                  .x();
            QVERIFY2(right <= wrenlift::FMainLayout::contentRight, qPrintable(name));
            QVERIFY2(value->shownText().contains(u'…'), qPrintable(name));
        } else {
            QVERIFY2(label->width() >= metrics.horizontalAdvance(label->text()), qPrintable(name));
        }
        QVERIFY2(label->height() >= metrics.height(), qPrintable(name));
    }
    // No two texts of a page overlap: a value never covers its caption, a row never the one below.
    for (const QLabel* a : labels) {
        for (const QLabel* b : labels) {
            if (a == b || a->parentWidget() != b->parentWidget() || sharePlaceByDesign(a, b))
                continue;
            QVERIFY2(!a->geometry().intersects(b->geometry()),
                     qPrintable(a->objectName() + QStringLiteral(" covers ") + b->objectName()));
        }
    }
    // The panel is tall enough for its rows.
    const auto* panel = f.child<QFrame>("pnlUpdateInfo");
    const auto* website = f.child<QLabel>("lblWebSite");
    QVERIFY(website->y() + website->height() <= panel->height());
}

QTEST_MAIN(tst_FMainLayout)
#include "tst_FMainLayout.moc"
