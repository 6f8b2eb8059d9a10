// A label that can stand for a link: it keeps a link target and reports clicks, and draws itself
// blue, underlined and with a hand cursor when asked to look like a link.
#pragma once

#include <QLabel>

class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

    QString linkTarget() const { return m_linkTarget; }
    void setLinkTarget(const QString& target) { m_linkTarget = target; }

    // Blue text; with `underlined`, also the underline and the hand cursor of a web link.
    void setLinkLook(bool underlined);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_linkTarget;
    bool m_pressed = false;
};
