// The parts the wizard's pages are made of, made and placed one way on every page: labels with the
// design's looks, gauges, rows of captions and values, and messages that wrap at the page's edge.
#pragma once

#include <QLabel>
#include <QList>
#include <QString>

class QProgressBar;

namespace wrenlift::PageParts {

// What a value's place says while the value is not known ("N/A").
QString notAvailable();
QString orNotAvailable(const QString& value);

enum Look : unsigned
{
    Plain = 0,
    Bold = 1,
    Blue = 2,
    Navy = 8,
    Underlined = 16, // with the hand cursor of a web link
};

void applyLook(QLabel* label, unsigned look);

template <typename Label = QLabel>
Label* makeLabel(QWidget* parent, const char* name, const QString& text, unsigned look = Plain)
{
    auto* label = new Label(text, parent);
    label->setObjectName(QLatin1String(name));
    // Texts come from the command line and the network: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    applyLook(label, look);
    return label;
}

template <typename Widget> Widget* named(QWidget* parent, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QProgressBar* makeGauge(QWidget* parent, const char* name);

// A label that sizes itself to its text, as the form's labels do.
void setCaption(QLabel* label, const QString& text);

// The direct children of `parent` with these names, in this order.
QList<QLabel*> labels(const QWidget* parent, std::initializer_list<const char*> names);

// Captions in one column, each with its value beside it on the same row: the values' column starts at
// `valueX`, or further right when a caption is wider than the place the table leaves for it.
void placeRows(const QList<QLabel*>& captions, const QList<QLabel*>& values, int valueX);

// A message of its own that wraps at the page's right edge rather than running past it; `minimumWidth`
// is the width the table gives it (0 for none).
void fitMessage(QLabel* label, int pageWidth, int minimumWidth = 0);

} // namespace wrenlift::PageParts
