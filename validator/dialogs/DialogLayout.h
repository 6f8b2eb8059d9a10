// The sizing rules every dialog of the validator follows: the client area fits the layout with an
// 8-pixel margin, a pair of buttons is centred 8 pixels apart, and the size is then fixed.
#pragma once

class QWidget;

namespace qvx::DialogLayout {

inline constexpr int kMargin = 8;

// Gives both buttons the wider of their preferred widths and the taller of their heights.
void matchButtons(QWidget& first, QWidget& second, int minimumWidth = 88);
// first.left = (clientWidth - (2 * first.width + 8)) / 2, the second 8 pixels after it.
void centrePair(QWidget& first, QWidget& second, int clientWidth);
// Sets the client size and fixes it, so the user cannot resize the dialog.
void fixClientSize(QWidget& dialog, int clientWidth, int clientHeight);

} // namespace qvx::DialogLayout
