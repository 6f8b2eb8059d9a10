// Size limits that the screen can hold: a window keeps its minimum and fixed sizes as long as they fit
// the available area of its screen (without panels and task bar), and shrinks to fit it otherwise, so
// that no part of it, and no button, is ever out of reach.
#pragma once

#include <QSize>

class QWidget;

namespace qvx {

// The largest outer size that the window's screen (the primary one before it is shown) can hold.
QSize availableOuterSize(const QWidget* window);

// wanted, made no larger than the window's screen can hold.
QSize fitToScreen(const QWidget* window, QSize wanted);

// Lowers the window's minimum and maximum sizes where they exceed its screen, and shrinks the window
// itself when it has grown beyond it.
void clampSizeLimitsToScreen(QWidget* window);

} // namespace qvx
