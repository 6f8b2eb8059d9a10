/*
 * A label that paints its text elided in the middle whenever it is wider than the contents rect,
 * and offers the full text as a tool tip only while it is cut. shownText measures anew on every
 * call, so a resize or font change needs no extra step.
 */
#include "updater/ui/ElidingLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace wrenlift {

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // Plain text, so the measured characters are exactly the drawn ones.
    setTextFormat(Qt::PlainText);
}

QString ElidingLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

bool ElidingLabel::event(QEvent* event)
{
    // A tool tip set explicitly wins; the automatic one applies only when none is set.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (isElided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Handled here, so QLabel does not act on the same event.
        return true;
    }
    return QLabel::event(event);
}

void ElidingLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    // Nothing cut: QLabel paints as usual.
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Through the style, so that the label's own colour (a link's blue) holds as for any label.
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shown, foregroundRole());
}

} // namespace wrenlift
