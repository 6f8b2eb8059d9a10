/*
 * Keeps a window's size limits and its size within the available area of its screen.
 * availableOuterSize gives that area, or no limit when there is no screen; fitToScreen subtracts
 * the window manager's frame once the window is shown and caps a wanted size by what is left.
 * clampSizeLimitsToScreen applies that cap to the minimum, then the maximum, then the current
 * size.
 */
#include "common/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace qvx {

namespace {

// The frame that the window manager adds around the window, once it is known.
QSize frameSize(const QWidget* window)
{
    // Before the window is shown its frame is unknown, so nothing is subtracted and the whole
    // available area counts.
    if (!window->isWindow() || !window->isVisible())
        return {};
    return window->frameGeometry().size() - window->geometry().size();
}

} // namespace

QSize availableOuterSize(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the limit is QWIDGETSIZE_MAX, so fitToScreen then leaves every size as
    // wanted.
    if (screen == nullptr)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return screen->availableGeometry().size();
}

QSize fitToScreen(const QWidget* window, QSize wanted)
{
    const QSize room = availableOuterSize(window) - frameSize(window);
    return {std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height())};
}

void clampSizeLimitsToScreen(QWidget* window)
{
    const QSize minimum = window->minimumSize();
    const QSize fittedMinimum = fitToScreen(window, minimum);
    if (fittedMinimum != minimum)
        window->setMinimumSize(fittedMinimum);
    const QSize maximum = window->maximumSize();
    QSize fittedMaximum = maximum;
    // A fixed side stays fixed, at the size that fits.
    if (maximum.width() == minimum.width())
        fittedMaximum.setWidth(fittedMinimum.width());
    if (maximum.height() == minimum.height())
        fittedMaximum.setHeight(fittedMinimum.height());
    if (fittedMaximum != maximum)
        window->setMaximumSize(fittedMaximum);
    // The window is shrunk only after its limits are lowered, since resize cannot go below a
    // minimum that is still too large.
    const QSize size = window->size();
    const QSize fitted = fitToScreen(window, size);
    if (fitted != size)
        window->resize(fitted);
}

} // namespace qvx
