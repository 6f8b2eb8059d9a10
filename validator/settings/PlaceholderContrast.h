// A style sheet gives a field's placeholder text the text's own colour at half strength, which on
// most skins is too faint to read. Installed on the application, this keeps every field's
// placeholder at a readable contrast with the field (4.5:1 at least) while it stays lighter than
// the text, whatever skin dresses it.
#pragma once

#include <QObject>

class QColor;

namespace qvx {

class PlaceholderContrast : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The least contrast a placeholder keeps with its field.
    static constexpr double kLeastContrast = 4.5;
    // The colour between text and base nearest the base that keeps kLeastContrast with it (the text
    // itself when even that does not).
    static QColor readableColour(const QColor& text, const QColor& base);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qvx
