/*
 * Helpers shared by the screenshot programs, each working on a live widget tree. waitUntil polls a
 * condition while letting events run. save grabs a widget into a PNG and prints the path.
 * clippedTexts compares each visible label and button with the room its text needs, and tabOrder
 * walks the focus chain inside a window.
 */
#include "tools/screenshots/ShotTools.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace ShotTools {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // The nested loop quits after 10 ms, so timers, network replies and repaints run between
        // checks; a condition that never holds still ends at the deadline.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool save(QWidget* widget, const QString& folder, const QString& name)
{
    // mkpath also creates missing parent folders; if creation fails, the save below fails and is
    // reported.
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool ok = widget->grab().save(file);
    QTextStream(stdout) << (ok ? "wrote " : "cannot write ") << QDir::toNativeSeparators(file) << '\n';
    return ok;
}

QString clippedTexts(QWidget* widget)
{
    QStringList found;
    const auto report = [&](const QWidget* w, const QString& text, const QSize& needed) {
        if (w->isVisible() && !text.isEmpty() &&
            (needed.width() > w->width() || needed.height() > w->height()))
            found << QStringLiteral("%1: \"%2\" needs %3x%4, has %5x%6")
                         .arg(w->objectName(), text)
                         .arg(needed.width())
                         .arg(needed.height())
                         .arg(w->width())
                         .arg(w->height());
    };
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        // Word-wrapped labels and labels showing a pixmap are left out; only single-line text
        // labels are compared with their minimum size hint.
        if (!label->wordWrap() && label->pixmap().isNull())
            report(label, label->text(), label->minimumSizeHint());
    }
    // A button needs its text and a little room on each side, not the style's minimum width.
    for (const QAbstractButton* button : widget->findChildren<QAbstractButton*>()) {
        QString text = button->text();
        // Ampersands are mnemonic markers and are not drawn. For example "&Next" is measured as
        // "Next", and the room it needs is that size plus 8 by 4 pixels.
        text.remove(QLatin1Char('&'));
        const QSize textSize = button->fontMetrics().size(Qt::TextShowMnemonic, text);
        report(button, button->text(), QSize(textSize.width() + 8, textSize.height() + 4));
    }
    return found.join(QLatin1Char('\n'));
}

QString tabOrder(QWidget* widget)
{
    QStringList names;
    QWidget* first = nullptr;
    // The focus chain is circular; the walk ends when it returns to widget or meets a null link.
    for (QWidget* w = widget->nextInFocusChain(); w && w != widget; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled() ||
            !widget->isAncestorOf(w))
            continue;
        // Meeting the first collected widget again means the chain looped inside the window
        // without passing widget itself.
        if (w == first)
            break;
        if (!first)
            first = w;
        // Widgets without an objectName are listed by class name, so the same name can appear more
        // than once.
        names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                            : w->objectName());
    }
    return names.join(QStringLiteral(" -> "));
}

} // namespace ShotTools
