// Renders the benchmark's screen-like crops from the texts of corpus.txt.
//
//   quillet-ocr-render-corpus [--grid] CORPUS.txt OUT_DIR
//
// Every case becomes three or four crops, the way a user meets text on a screen:
//   small   10-13 px (11-13 px for Arabic and CJK), subpixel (LCD) antialiasing, 1x;
//   medium  14-16 px, grayscale antialiasing, the other theme, 1x;
//   large   22 px at 1x or 13 px at 2x (a HiDPI screen);
//   loose   (every other case) 12-14 px inside a window border, with a strip of desktop
//           around it and, on some, the cut-off bottom of a line above the selection.
// Which size, theme, palette and font family a crop gets follows from a hash of its case id,
// so the set is the same on every run and every machine with the same fonts.
//
// With --grid every case is rendered at every size and theme of a fixed grid instead (light and
// dark; 10-13 px subpixel, 13, 14 and 16 px grayscale, 13 px at 2x): many more crops of the
// same texts, for looking at one size or theme across all texts while developing.
//
// Writes OUT_DIR/<case>__<variant>.png with a .gt.txt of the same name (the lines the crop
// shows) and OUT_DIR/index.tsv: file, case, languages, style, family, size, theme,
// antialiasing, scale, framing.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

struct Case {
    QString id;
    QString languages;  // "en", or "en+fr+ru" for a crop that mixes scripts
    QString style;      // ui, terminal, code, prose, mixed
    QString font;       // sans, serif, mono, or family names joined by commas
    QStringList lines;
};

struct Variant {
    QString name;
    int pixelSize = 14;
    bool dark = false;
    bool subpixel = false;
    int scale = 1;
    bool loose = false;
    bool cutLineAbove = false;
};

struct Palette {
    QColor background;
    QColor text;
};

// FNV-1a: a fixed hash, the same everywhere (std::hash is not).
std::uint32_t fnv1a(const QString& s) {
    std::uint32_t h = 2166136261u;
    for (const char c : s.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

QString firstLanguage(const Case& c) { return c.languages.section('+', 0, 0); }

bool smallGlyphsHard(const QString& language) {
    return language == "ar" || language.startsWith("zh") || language == "ja" || language == "ko";
}

// Families of each kind per script; the case id picks one.
QStringList families(const Case& c, std::uint32_t h) {
    if (c.font != "sans" && c.font != "serif" && c.font != "mono") {
        // A family, or families in the order text falls back to them ("NanumGothic, Noto Sans
        // CJK SC"): a crop in the fonts a desktop of that language sets.
        QStringList named;
        for (const QString& f : c.font.split(',')) named << f.trimmed();
        return named;
    }
    const QString lang = firstLanguage(c);
    const QString kind = c.font;
    auto cjk = [&](const QString& region) {
        return QStringList{(kind == "serif" ? "Noto Serif CJK " : "Noto Sans CJK ") + region};
    };
    if (lang == "zh-Hans") return cjk("SC");
    if (lang == "zh-Hant") return cjk("TC");
    if (lang == "ja") return cjk("JP");
    if (lang == "ko") return cjk("KR");
    QStringList pool;
    if (lang == "ar") {
        pool = kind == "serif" ? QStringList{"Noto Naskh Arabic"}
                               : QStringList{"Noto Sans Arabic", "Noto Kufi Arabic"};
        // Latin words inside Arabic lines come from a Latin face of the same kind.
        return {pool[h % pool.size()], kind == "serif" ? "Noto Serif" : "Noto Sans"};
    }
    if (kind == "mono")
        pool = {"DejaVu Sans Mono", "Noto Mono", "Nimbus Mono PS"};
    else if (kind == "serif")
        pool = {"DejaVu Serif", "Noto Serif", "Nimbus Roman", "P052"};
    else
        pool = {"DejaVu Sans", "Noto Sans", "Nimbus Sans"};
    QStringList out{pool[h % pool.size()]};
    // Lines in other scripts of a mixed crop fall back to these, in this order.
    out << "Noto Sans CJK SC"
        << "Noto Sans Arabic";
    if (c.languages.contains("zh-Hant")) out.insert(1, "Noto Sans CJK TC");
    if (c.languages.contains("ja")) out.insert(1, "Noto Sans CJK JP");
    if (c.languages.contains("ko")) out.insert(1, "Noto Sans CJK KR");
    return out;
}

Palette palette(const Case& c, bool dark, std::uint32_t h) {
    const bool mono = c.style == "terminal" || c.style == "code";
    static const std::array<Palette, 3> light{
        {{QColor(0xff, 0xff, 0xff), QColor(0x1d, 0x1d, 0x1f)},
         {QColor(0xf6, 0xf5, 0xf4), QColor(0x2e, 0x34, 0x36)},
         {QColor(0xfa, 0xfa, 0xfa), QColor(0x33, 0x33, 0x33)}}};
    static const std::array<Palette, 3> darkUi{
        {{QColor(0x1e, 0x1f, 0x22), QColor(0xe3, 0xe3, 0xe6)},
         {QColor(0x2b, 0x2b, 0x2b), QColor(0xdd, 0xdd, 0xdd)},
         {QColor(0x24, 0x27, 0x2e), QColor(0xc8, 0xcc, 0xd4)}}};
    static const std::array<Palette, 3> darkTerm{
        {{QColor(0x00, 0x00, 0x00), QColor(0xd0, 0xd0, 0xd0)},
         {QColor(0x28, 0x2c, 0x34), QColor(0xab, 0xb2, 0xbf)},
         {QColor(0x30, 0x0a, 0x24), QColor(0xff, 0xff, 0xff)}}};
    const auto& set = dark ? (mono ? darkTerm : darkUi) : light;
    return set[(h >> 11) % set.size()];
}

qreal lineHeightFactor(const Case& c) {
    if (c.style == "terminal" || c.style == "code") return 1.2;
    if (c.style == "prose") return 1.4;
    return 1.65;
}

QFont fontFor(const Case& c, const Variant& v, std::uint32_t h) {
    QFont font;
    font.setFamilies(families(c, h));
    font.setPixelSize(v.pixelSize);
    font.setHintingPreference(v.subpixel ? QFont::PreferVerticalHinting : QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Coverage of the text (0..255 per pixel, in the alpha channel), drawn at `xScale` times the
// horizontal resolution for subpixel rendering.
QImage coverage(const Case& c, const QFont& font, QSizeF logical, qreal margin, qreal lineHeight,
                qreal top, int scale, int xScale, const QStringList& lines) {
    QImage mask(QSize(int(logical.width() * scale) * xScale, int(logical.height() * scale)),
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale * xScale, scale);
    p.setFont(font);
    p.setPen(Qt::white);
    const bool rtl = firstLanguage(c) == "ar";
    const qreal width = logical.width() - 2 * margin;
    for (int i = 0; i < lines.size(); ++i) {
        // Each line takes its own direction, so Latin lines of a mixed crop stay on the left.
        const bool lineRtl = rtl && lines[i].isRightToLeft();
        p.setLayoutDirection(lineRtl ? Qt::RightToLeft : Qt::LeftToRight);
        const QRectF box(margin, top + i * lineHeight, width, lineHeight);
        p.drawText(
            box, Qt::AlignVCenter | Qt::AlignAbsolute | (lineRtl ? Qt::AlignRight : Qt::AlignLeft),
            lines[i]);
    }
    p.end();
    return mask;
}

// Blends text of colour `fg` over `image` by the coverage mask; with subpixel rendering each
// colour channel takes the coverage of its own third of the pixel, after the usual LCD filter.
void blend(QImage& image, const QImage& mask, QColor fg, bool subpixel) {
    const int w = image.width(), h = image.height();
    static const std::array<int, 5> filter{8, 77, 86, 77, 8};  // sums to 256
    std::vector<int> row(mask.width());
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < mask.width(); ++x) row[x] = qAlpha(src[x]);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            std::array<int, 3> a{};
            if (subpixel) {
                for (int ch = 0; ch < 3; ++ch) {
                    const int centre = 3 * x + ch;
                    int sum = 0;
                    for (int k = -2; k <= 2; ++k) {
                        const int s = std::clamp(centre + k, 0, int(row.size()) - 1);
                        sum += filter[k + 2] * row[s];
                    }
                    a[ch] = std::min(255, sum / 256);
                }
            } else {
                a = {row[x], row[x], row[x]};
            }
            const QRgb bg = dst[x];
            auto mix = [](int b, int f, int alpha) {
                return (b * (255 - alpha) + f * alpha) / 255;
            };
            dst[x] = qRgb(mix(qRed(bg), fg.red(), a[0]), mix(qGreen(bg), fg.green(), a[1]),
                          mix(qBlue(bg), fg.blue(), a[2]));
        }
    }
}

QImage render(const Case& c, const Variant& v) {
    const std::uint32_t h = fnv1a(c.id);
    const QFont font = fontFor(c, v, h);
    const QFontMetricsF metrics(font);
    qreal width = 0;
    for (const auto& line : c.lines) width = std::max(width, metrics.horizontalAdvance(line));
    const qreal margin = std::round(v.pixelSize * 0.6);
    const qreal lineHeight =
        std::round(std::max(metrics.lineSpacing(), v.pixelSize * lineHeightFactor(c)));
    // Room above the first line for the cut-off line that a loose selection may take in.
    const qreal cut = v.cutLineAbove ? std::round(lineHeight * 0.3) : 0;
    const QSizeF logical(std::ceil(width + 2 * margin + 2),
                         std::ceil(lineHeight * c.lines.size() + margin + cut));
    const Palette colours = palette(c, v.dark, h);
    QImage image(QSize(int(logical.width()) * v.scale, int(logical.height()) * v.scale),
                 QImage::Format_RGB32);
    image.fill(colours.background);
    const int xScale = v.subpixel ? 3 : 1;
    blend(
        image,
        coverage(c, font, logical, margin, lineHeight, margin / 2 + cut, v.scale, xScale, c.lines),
        colours.text, v.subpixel);
    if (v.cutLineAbove) {
        // The bottom of a line above the selection: its baseline and the tails of its glyphs.
        const QStringList above{c.lines.value(c.lines.size() - 1)};
        blend(image,
              coverage(c, font, logical, margin, lineHeight, cut - lineHeight, v.scale, xScale,
                       above),
              colours.text, v.subpixel);
    }
    if (!v.loose) return image;

    // A window border around the text and a strip of desktop outside it, of a width per side
    // that follows from the hash (some sides none).
    const std::array<int, 4> strip{int((h >> 13) % 3) * 5, int((h >> 15) % 4) * 4 + 2,
                                   int((h >> 17) % 3) * 4, int((h >> 19) % 4) * 3 + 3};
    const int border = v.scale;
    const QColor borderColour = v.dark ? QColor(0x55, 0x55, 0x5a) : QColor(0xb6, 0xb6, 0xb6);
    static const std::array<QColor, 3> desktop{QColor(0x10, 0x10, 0x10), QColor(0x2d, 0x4a, 0x6b),
                                               QColor(0x3c, 0x3f, 0x41)};
    const int left = strip[0] * v.scale, top = strip[1] * v.scale, right = strip[2] * v.scale,
              bottom = strip[3] * v.scale;
    QImage framed(image.width() + left + right + 2 * border,
                  image.height() + top + bottom + 2 * border, QImage::Format_RGB32);
    framed.fill(desktop[(h >> 21) % desktop.size()]);
    QPainter p(&framed);
    p.fillRect(left, top, image.width() + 2 * border, image.height() + 2 * border, borderColour);
    p.drawImage(left + border, top + border, image);
    p.end();
    return framed;
}

QList<Variant> variantsOf(const Case& c) {
    const std::uint32_t h = fnv1a(c.id);
    const bool hard = smallGlyphsHard(firstLanguage(c)) || c.languages.contains("ar") ||
                      c.languages.contains("zh") || c.languages.contains("ja") ||
                      c.languages.contains("ko");
    const std::array<int, 4> smallLatin{10, 11, 12, 13};
    const std::array<int, 3> smallHard{11, 12, 13};
    Variant small{
        "small", hard ? smallHard[h % 3] : smallLatin[h % 4], ((h >> 2) & 1) != 0, true, 1, false,
        false};
    Variant medium{"medium", 14 + int((h >> 3) % 3), !small.dark, false, 1, false, false};
    const bool hiDpi = ((h >> 5) & 1) != 0;
    Variant large{"large",       hiDpi ? 13 : 22, small.dark, ((h >> 6) & 1) != 0,
                  hiDpi ? 2 : 1, false,           false};
    QList<Variant> out{small, medium, large};
    if (((h >> 7) & 1) != 0) {
        out << Variant{
            "loose", 12 + int((h >> 8) % 3), ((h >> 10) & 1) != 0, ((h >> 23) & 1) != 0, 1,
            true,    ((h >> 24) & 1) != 0};
    }
    return out;
}

QList<Variant> gridVariants() {
    QList<Variant> out;
    for (const bool dark : {false, true}) {
        const QString theme = dark ? "dark" : "light";
        for (const int size : {10, 11, 12, 13})
            out << Variant{
                QString("%1-%2-lcd").arg(theme).arg(size), size, dark, true, 1, false, false};
        for (const int size : {13, 14, 16})
            out << Variant{
                QString("%1-%2").arg(theme).arg(size), size, dark, false, 1, false, false};
        out << Variant{QString("%1-13-2x").arg(theme), 13, dark, false, 2, false, false};
    }
    return out;
}

QList<Case> readCorpus(QFile& file) {
    QList<Case> cases;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString row = in.readLine();
        if (row.startsWith("== ")) {
            const QStringList f = row.mid(3).split('|');
            if (f.size() != 4) {
                std::fprintf(stderr, "bad header: %s\n", qPrintable(row));
                continue;
            }
            cases << Case{f[0].trimmed(), f[1].trimmed(), f[2].trimmed(), f[3].trimmed(), {}};
        } else if (!cases.isEmpty() && !row.trimmed().isEmpty()) {
            cases.last().lines << row;
        }
    }
    return cases;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool grid = argc == 4 && QByteArray(argv[1]) == "--grid";
    if (argc != 3 && !grid) {
        std::fprintf(stderr, "usage: %s [--grid] CORPUS.txt OUT_DIR\n", argv[0]);
        return 2;
    }
    const char* corpusPath = argv[grid ? 2 : 1];
    QFile corpus(QString::fromLocal8Bit(corpusPath));
    if (!corpus.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", corpusPath);
        return 2;
    }
    const QList<Case> cases = readCorpus(corpus);
    const QDir out(QString::fromLocal8Bit(argv[grid ? 3 : 2]));
    QDir().mkpath(out.path());
    QFile index(out.filePath("index.tsv"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Text)) return 2;
    QTextStream idx(&index);
    int count = 0;
    for (const auto& c : cases) {
        for (const auto& v : grid ? gridVariants() : variantsOf(c)) {
            const QString name = c.id + "__" + v.name;
            const QImage image = render(c, v);
            if (!image.save(out.filePath(name + ".png"))) return 2;
            QFile gt(out.filePath(name + ".gt.txt"));
            if (!gt.open(QIODevice::WriteOnly | QIODevice::Text)) return 2;
            gt.write(c.lines.join('\n').toUtf8());
            gt.write("\n");
            const QString framing = v.loose ? (v.cutLineAbove ? "border+cut" : "border") : "tight";
            idx << name << ".png\t" << c.id << '\t' << c.languages << '\t' << c.style << '\t'
                << families(c, fnv1a(c.id)).first() << '\t' << v.pixelSize << '\t'
                << (v.dark ? "dark" : "light") << '\t' << (v.subpixel ? "subpixel" : "gray") << '\t'
                << v.scale << "x\t" << framing << '\n';
            ++count;
        }
    }
    std::printf("%d crops of %d cases in %s\n", count, int(cases.size()), qPrintable(out.path()));
    return 0;
}
