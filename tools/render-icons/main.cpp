// render-icons: draws an SVG icon into transparent PNGs of the given sizes, named PREFIX-SIZE.png, and
// packs square PNGs into a Windows icon file (.ico) for a program's resource script:
//   render-icons ICON.svg OUTPUT-PREFIX SIZE...
//   render-icons --ico OUTPUT.ico IMAGE.png...
// The programs and the desktop load only the PNGs and the .ico, so only this tool needs the SVG module.
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>
#include <QtEndian>

namespace {

void appendLe16(QByteArray& out, int value)
{
    const auto v = qToLittleEndian(static_cast<quint16>(value));
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void appendLe32(QByteArray& out, qint64 value)
{
    const auto v = qToLittleEndian(static_cast<quint32>(value));
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// An image below 256 pixels as an icon file stores it: a 32-bit bitmap with its transparency mask, which
// every Windows reads. The 256-pixel one is stored as the PNG file itself (Windows Vista and later).
QByteArray bitmapIconImage(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    const int maskStride = ((size + 31) / 32) * 4; // rows of 1-bit pixels, padded to 32 bits
    QByteArray out;
    appendLe32(out, 40); // BITMAPINFOHEADER
    appendLe32(out, size);
    appendLe32(out, size * 2); // the colour rows and the mask rows
    appendLe16(out, 1);
    appendLe16(out, 32);
    appendLe32(out, 0); // BI_RGB
    appendLe32(out, static_cast<qint64>(size) * size * 4 + static_cast<qint64>(maskStride) * size);
    for (int i = 0; i < 4; ++i)
        appendLe32(out, 0);
    // Bottom row first, each pixel as blue, green, red, alpha.
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = image.pixel(x, y);
            out.append(static_cast<char>(qBlue(pixel)));
            out.append(static_cast<char>(qGreen(pixel)));
            out.append(static_cast<char>(qRed(pixel)));
            out.append(static_cast<char>(qAlpha(pixel)));
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < size; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

int writeIcon(const QString& output, const QStringList& inputs, QTextStream& err)
{
    QList<QImage> images;
    QList<QByteArray> pngFiles;
    for (const QString& input : inputs) {
        QFile file(input);
        QImage image;
        if (!file.open(QIODevice::ReadOnly) || !image.load(input) || image.width() != image.height() ||
            image.width() > 256) {
            err << "render-icons: " << input << " is no square image of at most 256 pixels\n";
            return 1;
        }
        images.append(image);
        pngFiles.append(file.readAll());
    }
    QByteArray header;
    QByteArray data;
    appendLe16(header, 0);
    appendLe16(header, 1); // an icon, not a cursor
    appendLe16(header, static_cast<int>(images.size()));
    const qint64 firstOffset = 6 + 16 * images.size();
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = images.at(i).width();
        const QByteArray bytes = size >= 256 ? pngFiles.at(i) : bitmapIconImage(images.at(i));
        header.append(static_cast<char>(size >= 256 ? 0 : size)); // 0 stands for 256
        header.append(static_cast<char>(size >= 256 ? 0 : size));
        header.append('\0'); // no palette
        header.append('\0');
        appendLe16(header, 1);  // planes
        appendLe16(header, 32); // bits per pixel
        appendLe32(header, bytes.size());
        appendLe32(header, firstOffset + data.size());
        data.append(bytes);
    }
    QFile out(output);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(header + data) != header.size() + data.size()) {
        err << "render-icons: cannot write " << output << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() >= 3 && args.at(0) == QLatin1String("--ico"))
        return writeIcon(args.at(1), args.mid(2), err);
    if (args.size() < 3) {
        err << "usage: render-icons ICON.svg OUTPUT-PREFIX SIZE...\n"
               "       render-icons --ico OUTPUT.ico IMAGE.png...\n";
        return 2;
    }
    QSvgRenderer renderer(args.at(0));
    if (!renderer.isValid()) {
        err << "render-icons: cannot read " << args.at(0) << '\n';
        return 1;
    }
    for (const QString& sizeText : args.mid(2)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size <= 0) {
            err << "render-icons: bad size " << sizeText << '\n';
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString output = QStringLiteral("%1-%2.png").arg(args.at(1)).arg(size);
        if (!image.save(output)) {
            err << "render-icons: cannot write " << output << '\n';
            return 1;
        }
    }
    return 0;
}
