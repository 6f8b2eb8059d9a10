/*
 * Makes a label look and act like a link: underlined, in the palette's link colour, with a hand
 * cursor and reachable by Tab. It opens its URL with the desktop's handler on a left click
 * released inside the label, or on Return, Enter or Space.
 */
#include "validator/dialogs/WebLabel.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>

namespace qvx {

WebLabel::WebLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setForegroundRole(QPalette::Link);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
}

void WebLabel::setUrl(const QUrl& url)
{
    m_url = url;
    setToolTip(url.toString());
    setAccessibleDescription(url.toString());
}

void WebLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing the button outside the label drops the click, as a push button does.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        open();
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void WebLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void WebLabel::open()
{
    // An empty or invalid URL does nothing.
    if (m_url.isValid())
        QDesktopServices::openUrl(m_url);
}

} // namespace qvx
