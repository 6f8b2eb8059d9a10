// The fonts that the windows' layout tests try: the one a window starts with, a wide face (the one
// that once put a caption under its value), and two far larger sizes of it.
#pragma once

#include <QFont>
#include <QString>
#include <QTest>

namespace qvx::test {

// Rows of the columns "family" and "pixelSize"; a pixel size of 0 stands for the font as it is.
inline void addLayoutFontRows()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("as the window starts") << QString() << 0;
    QTest::newRow("DejaVu Sans 11") << QStringLiteral("DejaVu Sans") << 11;
    QTest::newRow("DejaVu Sans 16") << QStringLiteral("DejaVu Sans") << 16;
    QTest::newRow("DejaVu Sans 24") << QStringLiteral("DejaVu Sans") << 24;
}

// font in the row's face and size.
inline QFont layoutFont(QFont font, const QString& family, int pixelSize)
{
    font.setFamilies({family});
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace qvx::test
