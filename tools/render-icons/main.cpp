// render-icons: draws an SVG icon into transparent PNGs of the given sizes, named PREFIX-SIZE.png.
// The programs and the desktop load only the PNGs, so only this tool needs the SVG module.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() < 3) {
        err << "usage: render-icons ICON.svg OUTPUT-PREFIX SIZE...\n";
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
