// A label that opens a web address in the user's browser when clicked (or, with the keyboard
// focus on it, on Return or Space).
#pragma once

#include <QLabel>
#include <QUrl>

namespace qvx {

class WebLabel : public QLabel
{
    Q_OBJECT
public:
    explicit WebLabel(QWidget* parent = nullptr);

    void setUrl(const QUrl& url);
    QUrl url() const { return m_url; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open();

    QUrl m_url;
};

} // namespace qvx
