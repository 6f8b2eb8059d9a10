#include "updater/ui/MessageLabel.h"

#include <QPainter>
#include <QTextOption>

namespace wrenlift {

MessageLabel::MessageLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void MessageLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Line ends as the text brings them ("\r\n" from options files too), one line each.
    QString shown = text();
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    painter.drawText(QRectF(contentsRect()), shown, option);
}

} // namespace wrenlift
