/*
 * Shared placement helpers. Callers size a button pair with matchButtons, set its top, and centre
 * it with centrePair once the client width is known. They finish with fixClientSize.
 */
#include "validator/dialogs/DialogLayout.h"

#include <QWidget>
#include <algorithm>

namespace qvx::DialogLayout {

void matchButtons(QWidget& first, QWidget& second, int minimumWidth)
{
    const QSize a = first.sizeHint();
    const QSize b = second.sizeHint();
    const QSize size(std::max({a.width(), b.width(), minimumWidth}), std::max(a.height(), b.height()));
    first.resize(size);
    second.resize(size);
}

void centrePair(QWidget& first, QWidget& second, int clientWidth)
{
    // Both buttons are counted at the first's width, as matchButtons leaves them. Example: with a
    // client width of 420 and buttons 100 wide, left = (420 - 208) / 2 = 106 and the second button
    // sits at 214.
    first.move((clientWidth - (2 * first.width() + kMargin)) / 2, first.y());
    second.move(first.x() + first.width() + kMargin, second.y());
}

void fixClientSize(QWidget& dialog, int clientWidth, int clientHeight)
{
    dialog.setFixedSize(clientWidth, clientHeight);
}

} // namespace qvx::DialogLayout
