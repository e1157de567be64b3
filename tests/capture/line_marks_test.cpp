// The marks of real glyphs: words rendered through Qt with and without their accents, prepared
// as recognition prepares a crop, then held against a reading without the marks and one with
// them.
#include "capture/line_marks.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "adapters/qt/qt_image.h"
#include "capture/screen_text_image.h"
#include "recognition/unread_marks.h"

namespace quillet {
namespace {

// A prepared image with the threshold computed from it; the two are used as a pair, because a
// threshold from another rendering need not separate this ink from its background.
struct Rendered {
    GreyImage image;
    int threshold = 0;
};

// Draws one word in light or dark colours and prepares it. The canvas is twice the font size high,
// 26 pixels for size 13, leaving room for accents above and a cedilla below; 8 pixels stay free at
// each side.
Rendered render(const QString& text, const QString& family, int pixelSize, bool dark) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    const QFontMetrics m(font);
    QImage image(QSize(m.horizontalAdvance(text) + 16, pixelSize * 2), QImage::Format_RGB32);
    image.fill(dark ? QColor(0x25, 0x26, 0x2a) : QColor(0xfb, 0xfb, 0xfb));
    QPainter p(&image);
    p.setFont(font);
    p.setPen(dark ? QColor(0xdd, 0xdd, 0xe0) : QColor(0x20, 0x20, 0x22));
    p.drawText(QRect(8, 0, image.width() - 16, image.height()), Qt::AlignVCenter, text);
    // Painting must be finished before the image is read for conversion.
    p.end();
    const PreparedTextImage prepared = prepareTextImage(toImage(image));
    return {prepared.image, otsuThreshold(prepared.image) + 1};
}

// The word is given the whole image width, so the reading covers all the ink of the line.
LineReading oneWord(const std::string& text, int width) { return {{{text, 90, 0, width}}}; }

TEST(LineMarksTest, InkShowsTheMarksAReadingWithoutThemMissed) {
    struct Case {
        const char* plain;
        const char* accented;
    };
    // In most pairs the plain reading lacks a mark that the ink has. The second is the reverse:
    // its final letter is dotless in the ink, while the plain reading has a dotted i. The last
    // pair is identical, so its ordinary i dots must not count as missed marks.
    const Case cases[] = {{"conexion", "conexión"}, {"ayarlari", "ayarları"},
                          {"genugend", "genügend"}, {"Francais", "Français"},
                          {"Modele", "Modèle"},     {"Insufficient", "Insufficient"}};
    // Qt substitutes another font when a family is not installed, so the trace names the requested
    // family, not necessarily the one drawn.
    for (const QString family : {"DejaVu Sans", "Noto Sans"}) {
        for (int size : {13, 16}) {
            for (bool dark : {false, true}) {
                for (const auto& c : cases) {
                    SCOPED_TRACE(family.toStdString() + " " + std::to_string(size) +
                                 (dark ? " dark " : " light ") + c.accented);
                    const bool marked = std::string(c.plain) != c.accented;
                    const Rendered plain = render(c.plain, family, size, dark);
                    const Rendered accented = render(c.accented, family, size, dark);
                    const auto plainMarks =
                        findLineMarks(plain.image, plain.threshold, 0, plain.image.height);
                    const auto accentedMarks =
                        findLineMarks(accented.image, accented.threshold, 0, accented.image.height);
                    // Both results are dereferenced below, so a missing one has to stop the test
                    // here.
                    ASSERT_TRUE(plainMarks && accentedMarks);
                    // Widths come from the prepared images, and each reading gets the width of the
                    // ink it is held against.
                    const int plainWidth = plain.image.width, width = accented.image.width;
                    EXPECT_FALSE(hasUnreadMarks(oneWord(c.plain, plainWidth), *plainMarks, false));
                    EXPECT_EQ(hasUnreadMarks(oneWord(c.plain, width), *accentedMarks, false),
                              marked);
                    EXPECT_FALSE(hasUnreadMarks(oneWord(c.accented, width), *accentedMarks, false));
                }
            }
        }
    }
}

}  // namespace
}  // namespace quillet
