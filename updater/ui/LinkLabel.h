// A label that can stand for a link: it keeps a link target and reports clicks; what a click does is
// the owner's choice. Given a focus policy, it can be reached with Tab and followed with Enter or
// Space, and shows where the focus is. A text too long for its room is elided in its middle.
#pragma once

#include "common/ElidedLabel.h"

namespace wrenlift {

class LinkLabel : public qvx::ElidedLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

    QString linkTarget() const { return m_linkTarget; }
    void setLinkTarget(const QString& target) { m_linkTarget = target; }

signals:
    void clicked();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_linkTarget;
    bool m_pressed = false;
};

} // namespace wrenlift
