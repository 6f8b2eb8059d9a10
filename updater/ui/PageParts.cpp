/*
 * Builds and places the page parts from a Look mask, a 0–100 gauge without text, rows of captions
 * and values, and wrapped messages. Rows and messages are measured against FMainLayout's caption
 * gap and right margin. Sizes come from adjustSize() on each label, so texts must be set before
 * placeRows or fitMessage runs.
 */
#include "updater/ui/PageParts.h"

#include "updater/ui/FMainLayout.h"

#include <QProgressBar>
#include <algorithm>

namespace wrenlift::PageParts {

QString notAvailable()
{
    return QStringLiteral("N/A");
}

QString orNotAvailable(const QString& value)
{
    return value.isEmpty() ? notAvailable() : value;
}

void applyLook(QLabel* label, unsigned look)
{
    QFont f = label->font();
    // Bold and underline are set or cleared on each call, so applying Plain undoes them. Colour
    // and the hand cursor are only ever added.
    f.setBold((look & Bold) != 0);
    f.setUnderline((look & Underlined) != 0);
    label->setFont(f);
    QColor color;
    // Blue is tested first, so it wins when both Blue and Navy are set.
    if (look & Blue)
        color = Qt::blue;
    else if (look & Navy)
        color = QColor(0, 0, 0x80);
    if (color.isValid()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
    }
    if (look & Underlined)
        label->setCursor(Qt::PointingHandCursor);
}

QProgressBar* makeGauge(QWidget* parent, const char* name)
{
    auto* gauge = named<QProgressBar>(parent, name);
    gauge->setRange(0, 100);
    gauge->setValue(0);
    gauge->setTextVisible(false);
    return gauge;
}

void setCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

QList<QLabel*> labels(const QWidget* parent, std::initializer_list<const char*> names)
{
    QList<QLabel*> found;
    for (const char* name : names)
        found << parent->findChild<QLabel*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    return found;
}

void placeRows(const QList<QLabel*>& captions, const QList<QLabel*>& values, int valueX)
{
    int right = 0;
    for (QLabel* caption : captions) {
        caption->adjustSize();
        // right is the furthest right edge of any caption. With captions ending at 90 and 120,
        // values go to max(valueX, 120 + captionGap).
        right = std::max(right, caption->x() + caption->width());
    }
    const int x = std::max(valueX, right + FMainLayout::captionGap);
    // Values are paired with captions by index, so captions needs at least as many entries as
    // values.
    for (qsizetype i = 0; i < values.size(); ++i) {
        values[i]->move(x, captions[i]->y());
        values[i]->adjustSize();
    }
}

void fitMessage(QLabel* label, int pageWidth, int minimumWidth)
{
    // Measured on one line first; that width decides whether wrapping is needed.
    label->setWordWrap(false);
    label->adjustSize();
    const int room = pageWidth - FMainLayout::rightMargin - label->x();
    const int width = std::max(minimumWidth, label->width());
    // With room 400 and minimumWidth 350, a 300-wide text stays on one line at width 350. A
    // 500-wide text wraps at 400, with the height heightForWidth gives for that width.
    if (width <= room) {
        label->resize(width, label->height());
        return;
    }
    label->setWordWrap(true);
    label->resize(room, label->heightForWidth(room));
}

} // namespace wrenlift::PageParts
