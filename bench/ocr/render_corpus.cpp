// Renders the benchmark's screen-like images: every text of corpus.tsv at several UI sizes,
// in a light and a dark theme, at 1x and 2x, each with its ground truth beside it.
//
//   quillet-ocr-render-corpus CORPUS.tsv OUT_DIR
//
// Writes OUT_DIR/<lang>_<size>px_<theme>_<scale>x.png and a .gt.txt of the same name, and
// OUT_DIR/index.tsv with one row per image: file, language, size, theme, scale; and
// warm_5_lines.png, a 5-line crop for timing warm recognition.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

struct Entry {
    QString language;
    QString family;
    QStringList lines;
};

QImage render(const Entry& e, int pixelSize, bool dark, int scale) {
    QFont font(e.family);
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetricsF metrics(font);
    qreal width = 0;
    for (const auto& line : e.lines) width = std::max(width, metrics.horizontalAdvance(line));
    // Margins as a user's drag leaves them: a little room on each side.
    const qreal margin = std::round(pixelSize * 0.6);
    const qreal lineHeight = std::round(pixelSize * 1.6);
    const QSizeF logical(std::ceil(width + 2 * margin),
                         std::ceil(lineHeight * e.lines.size() + margin));
    QImage image((logical * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(dark ? QColor(0x1e, 0x1f, 0x22) : QColor(0xfa, 0xfa, 0xfa));
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(dark ? QColor(0xe3, 0xe3, 0xe6) : QColor(0x1d, 0x1d, 0x1f));
    const bool rtl = e.language == "ar";
    p.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    for (int i = 0; i < e.lines.size(); ++i) {
        const QRectF box(margin, margin / 2 + i * lineHeight, width, lineHeight);
        p.drawText(box,
                   Qt::AlignVCenter | (rtl ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft),
                   e.lines[i]);
    }
    p.end();
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CORPUS.tsv OUT_DIR\n", argv[0]);
        return 2;
    }
    QFile corpus(QString::fromLocal8Bit(argv[1]));
    if (!corpus.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    QList<Entry> entries;
    QTextStream in(&corpus);
    while (!in.atEnd()) {
        const QString row = in.readLine();
        if (row.isEmpty() || row.startsWith('#')) continue;
        const QStringList cols = row.split('\t');
        if (cols.size() != 3) continue;
        Entry e{cols[0], cols[1], {}};
        for (const auto& l : cols[2].split(" | ")) e.lines << l.trimmed();
        entries << e;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(out.path());
    QFile index(out.filePath("index.tsv"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Text)) return 2;
    QTextStream idx(&index);
    int count = 0;
    for (const auto& e : entries) {
        for (int size : {12, 14, 16}) {
            for (bool dark : {false, true}) {
                for (int scale : {1, 2}) {
                    const QString theme = dark ? "dark" : "light";
                    const QString name =
                        QString("%1_%2px_%3_%4x").arg(e.language).arg(size).arg(theme).arg(scale);
                    if (!render(e, size, dark, scale).save(out.filePath(name + ".png"))) return 2;
                    QFile gt(out.filePath(name + ".gt.txt"));
                    if (!gt.open(QIODevice::WriteOnly | QIODevice::Text)) return 2;
                    gt.write(e.lines.join('\n').toUtf8());
                    gt.write("\n");
                    idx << name << ".png\t" << e.language << '\t' << size << '\t' << theme << '\t'
                        << scale << "x\n";
                    ++count;
                }
            }
        }
    }
    // A 5-line crop for the warm-recognition timing; not part of the scored set.
    const Entry warm{"en",
                     "DejaVu Sans",
                     {"Recent files", "Open the file from the menu", "Save changes before closing",
                      "Account settings and privacy", "Update installed successfully"}};
    if (!render(warm, 14, false, 1).save(out.filePath("warm_5_lines.png"))) return 2;
    std::printf("%d images in %s\n", count, argv[2]);
    return 0;
}
