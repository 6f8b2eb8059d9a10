#include "updater/ui/FormPage.h"

#include "common/ElidedLabel.h"
#include "updater/ui/FMainLayout.h"
#include "updater/ui/WizardControl.h"

#include <algorithm>

namespace wrenlift {

namespace {

FMainLayout::Place placeOf(const QWidget* widget)
{
    return FMainLayout::place(widget->objectName().toStdString());
}

// At its place from the table, with its size from the table where the table fixes one.
void putInPlace(QWidget* widget)
{
    const FMainLayout::Place place = placeOf(widget);
    widget->move(place.at);
    if (place.size.height() > 0)
        widget->setFixedSize(place.size);
}

// A value that may be longer than its room ends where the gauges end, and shows its middle elided.
void fitToContentRight(qvx::ElidedLabel* label)
{
    int x = label->x();
    for (const QWidget* parent = label->parentWidget(); parent && !qobject_cast<const WizardPage*>(parent);
         parent = parent->parentWidget())
        x += parent->x();
    label->setMaximumWidth(std::max(0, FMainLayout::contentRight - x));
    label->adjustSize();
}

// Controls that a larger font makes taller push the controls below them down by as much, column by
// column, so that nothing overlaps; at the font the table was drawn for nothing moves.
void pushApart(QWidget* page)
{
    QList<QWidget*> placed;
    for (QWidget* widget : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!placeOf(widget).name.empty())
            placed << widget;
    }
    std::stable_sort(placed.begin(), placed.end(), [](const QWidget* a, const QWidget* b) {
        return placeOf(a).at.y() < placeOf(b).at.y();
    });
    for (qsizetype i = 0; i < placed.size(); ++i) {
        QWidget* widget = placed[i];
        int y = widget->y();
        for (qsizetype j = 0; j < i; ++j) {
            const QWidget* above = placed[j];
            const bool sameColumn =
                above->x() < widget->x() + widget->width() && widget->x() < above->x() + above->width();
            if (sameColumn && placeOf(above).at.y() < placeOf(widget).at.y())
                y = std::max(y, above->y() + above->height());
        }
        widget->move(widget->x(), y);
    }
}

} // namespace

FormPage::FormPage(WizardControl* wizard, const Header& header) : WizardPage(wizard)
{
    setObjectName(QLatin1String(header.name));
    setTitle(header.title);
    setSubtitle(header.subtitle);
    setIcon(QPixmap(QStringLiteral(":/wrenlift/wrenlift-32.png")));
    setVisibleButtons(header.visible);
    setEnabledButtons(header.enabled);
    wizard->addPage(this);
}

void FormPage::arrange()
{
    for (QWidget* widget : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!placeOf(widget).name.empty())
            putInPlace(widget);
    }
    arrangeContent();
    for (qvx::ElidedLabel* label : findChildren<qvx::ElidedLabel*>())
        fitToContentRight(label);
    pushApart(this);
}

} // namespace wrenlift
