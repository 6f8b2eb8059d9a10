/*
 * Makes an elided label act as a link that emits clicked(), either on a left press and release
 * inside it or on Return, Enter or Space. event() claims those keys at the shortcut-override
 * stage, so keyPressEvent gets them before any window shortcut. paintEvent draws a focus frame
 * over the label's own painting.
 */
#include "updater/ui/LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace wrenlift {

namespace {

bool followsLink(const QKeyEvent* event)
{
    // Keypad Enter carries KeypadModifier, so that bit is masked off. Shift+Space or Ctrl+Return
    // is not a link key.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : qvx::ElidedLabel(text, parent) {}

bool LinkLabel::event(QEvent* event)
{
    // Enter is the window's shortcut for its default button; a focused link takes it for itself, as a
    // focused push button does.
    if (event->type() == QEvent::ShortcutOverride && followsLink(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return qvx::ElidedLabel::event(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    if (followsLink(event)) {
        event->accept();
        emit clicked();
        return;
    }
    qvx::ElidedLabel::keyPressEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    // Any other button clears the flag, so only a left press on this label can pair with a left
    // release.
    m_pressed = event->button() == Qt::LeftButton;
    qvx::ElidedLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    qvx::ElidedLabel::mouseReleaseEvent(event);
    // Emitted last, after m_pressed is cleared and the base handler has run.
    if (click)
        emit clicked();
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    qvx::ElidedLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

} // namespace wrenlift
