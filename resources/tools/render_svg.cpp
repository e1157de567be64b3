// Build tool: renders an SVG file into a PNG of a given square size with a transparent
// background. Usage: quillet_render_svg <input.svg> <output.png> <size>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: quillet_render_svg <input.svg> <output.png> <size>\n", stderr);
        return 2;
    }
    // The icons hold only shapes, so painting into an image needs no display and no
    // application object.
    const int size = std::atoi(argv[3]);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid() || size <= 0) {
        std::fprintf(stderr, "quillet_render_svg: cannot render %s\n", argv[1]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "quillet_render_svg: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
