// The contrast of two colours as WCAG 2 measures it: 1:1 for the same colour, 21:1 for black on
// white. The window tests hold their drawn texts and outlines to its thresholds (4.5:1, 3:1).
#pragma once

#include <QColor>
#include <algorithm>
#include <cmath>

namespace qvx::test {

// The relative luminance of an sRGB colour.
inline double luminance(QRgb colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

inline double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace qvx::test
