// A label for a path that may be longer than its room: it shows the path with its middle left out
// ("/home/ann/…/2019/IMG_0042.jpg"), so that where it starts and the file's own name stay in sight,
// and the whole path in a tool tip. text() is the whole path, as set.
#pragma once

#include <QLabel>

namespace qvx {

class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    // What the label shows in its present width.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qvx
