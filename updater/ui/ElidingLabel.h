// A one-line label for a value that may be longer than its room on the fixed page (a path, an
// address, a name from the network): it shows the text with its middle left out, so that its start and
// its end (the file's own name) stay in sight, and the whole text in a tool tip. text() stays the
// whole text, as set.
#pragma once

#include <QLabel>

namespace wrenlift {

class ElidingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidingLabel(const QString& text, QWidget* parent = nullptr);

    // What the label shows in its present width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace wrenlift
