// Checks shared by the dialog tests: the fixed size and that no control is clipped or overlaps another.
#pragma once

#include <QDialog>
#include <QTest>
#include <QWidget>

// Checks that a dialog cannot be resized and shows its size, then collects its direct, visible,
// non-window child widgets and requires each to lie inside the dialog, be no smaller than its size
// hint and overlap no other; a failed check returns from this helper only, not from the calling
// test.
inline void verifyFixedAndTidy(const QDialog& dialog)
{
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.size(), dialog.minimumSize());
    QList<QWidget*> controls;
    for (QObject* child : dialog.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Grandchildren are not collected, so a container's contents count only as the container.
        if (widget && !widget->isWindow() && !widget->isHidden())
            controls << widget;
    }
    for (QWidget* widget : controls) {
        QVERIFY2(dialog.rect().contains(widget->geometry()), qPrintable(widget->objectName()));
        QVERIFY2(widget->width() >= widget->minimumSizeHint().width() &&
                     widget->height() >= widget->minimumSizeHint().height(),
                 qPrintable(widget->objectName()));
        // Every ordered pair is compared, so one overlap fails on its first direction.
        for (QWidget* other : controls) {
            if (other != widget)
                QVERIFY2(
                    !widget->geometry().intersects(other->geometry()),
                    qPrintable(widget->objectName() + QLatin1String(" overlaps ") + other->objectName()));
        }
    }
}
