// A label that can stand for a link: it keeps a link target and reports clicks; what a click does is
// the owner's choice.
#pragma once

#include <QLabel>

namespace wrenlift {

class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

    QString linkTarget() const { return m_linkTarget; }
    void setLinkTarget(const QString& target) { m_linkTarget = target; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_linkTarget;
    bool m_pressed = false;
};

} // namespace wrenlift
