/*
 * Keeps a line edit's placeholder readable. On a polish, palette change or style change, the event
 * filter looks at the active and inactive groups. For each, it picks the faintest mix of the text
 * and base colours whose WCAG contrast ratio with the base reaches kLeastContrast, and stores it
 * as the placeholder colour.
 */
#include "validator/settings/PlaceholderContrast.h"

#include <QColor>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <cmath>

namespace qvx {

namespace {

double luminance(const QColor& colour)
{
    // The sRGB components are linearised as in WCAG relative luminance, then weighted for each
    // primary.
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The ratio runs from 1 for the same colour to 21 for black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor mixed(const QColor& text, const QColor& base, double towardText)
{
    const auto mix = [towardText](int t, int b) {
        return static_cast<int>(std::lround(b + (t - b) * towardText));
    };
    return QColor(mix(text.red(), base.red()), mix(text.green(), base.green()),
                  mix(text.blue(), base.blue()));
}

} // namespace

QColor PlaceholderContrast::readableColour(const QColor& text, const QColor& base)
{
    // Half way at the most faint, as the style sheet would have it, and closer to the text as needed.
    for (int step = 50; step < 100; step += 2) {
        // Tries 50%, 52% and so on up to 98% toward the text. With black text on white, 52% gives
        // grey 122 at about 4.3:1, and 54% gives grey 117 at about 4.6:1, which is returned.
        const QColor candidate = mixed(text, base, step / 100.0);
        if (contrast(candidate, base) >= kLeastContrast)
            return candidate;
    }
    return text;
}

bool PlaceholderContrast::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Polish || type == QEvent::PaletteChange || type == QEvent::StyleChange) {
        if (auto* field = qobject_cast<QLineEdit*>(watched)) {
            QPalette palette = field->palette();
            // The Disabled group keeps whatever placeholder colour the palette had.
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                const QColor wanted = readableColour(palette.color(group, QPalette::Text),
                                                     palette.color(group, QPalette::Base));
                palette.setColor(group, QPalette::PlaceholderText, wanted);
            }
            // Set only when it changes: the change comes back here as a PaletteChange.
            if (palette != field->palette())
                field->setPalette(palette);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qvx
