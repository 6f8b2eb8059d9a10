// A one-line label for a value that may be longer than its room (a path, an address, a name from the
// network): it shows the text with its middle left out ("/home/ann/…/2019/IMG_0042.jpg"), so that where
// it starts and its end (the file's own name) stay in sight, and the whole text in a tool tip. text() is
// the whole text, as set.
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
    bool isElided() const { return shownText() != text(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qvx
