// A label for a message of several lines in a fixed place (the error page's message, the parameters as
// read): it wraps at word boundaries, and inside a word that is longer than a line (a path, an
// address), so that no part of the text runs past its right edge. text() stays the text as set.
#pragma once

#include <QLabel>

namespace wrenlift {

class MessageLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MessageLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace wrenlift
