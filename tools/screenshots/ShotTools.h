// Helpers of the screenshot programs: wait for a state of a window while its events run, and save
// a widget's picture under a name.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ShotTools {

// Runs events until condition() holds; false once timeoutMs has passed without it.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000);

// Writes widget's picture, frame-less as the offscreen platform draws it, to folder/name.png.
bool save(QWidget* widget, const QString& folder, const QString& name);

// The widget's visible labels and buttons that cannot show their whole text, one per line
// ("objectName: text"), for the look-and-feel review.
QString clippedTexts(QWidget* widget);

// The widgets that Tab visits from the first focusable one, by objectName (or class name).
QString tabOrder(QWidget* widget);

} // namespace ShotTools
