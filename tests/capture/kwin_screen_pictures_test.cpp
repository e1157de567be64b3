/*
 * Turns captured pipe bytes and the metadata of a reply into a picture and checks the outcome. One
 * 4 by 3 image is serialised twice, as raw pixels and as PNG, and each table row pairs one of
 * those byte strings, or a damaged or empty one, with metadata. A row that expects no picture ends
 * at the null check, while the others go on to compare size and pixels.
 */
#include "adapters/qt/kwin_screen_pictures.h"

#include <QBuffer>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(KWinScreenPictures, ThePipeBytesMakeThePictureTheReplyDescribes) {
    QImage source(4, 3, QImage::Format_ARGB32);
    source.fill(QColor(10, 20, 30));
    // One odd pixel in the last corner: a wrong stride, or swapped rows and columns, would move
    // it.
    source.setPixel(3, 2, qRgb(200, 100, 50));
    const QByteArray raw(reinterpret_cast<const char*>(source.constBits()), source.sizeInBytes());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG");
    auto rawMetadata = [](int width, int height, int stride, int format) {
        QVariantMap m;
        m["type"] = QStringLiteral("raw");
        m["width"] = uint(width);
        m["height"] = uint(height);
        m["stride"] = uint(stride);
        m["format"] = uint(format);
        return m;
    };
    const int stride = int(source.bytesPerLine());
    struct Case {
        const char* name;
        QVariantMap metadata;
        QByteArray bytes;
        bool picture;
    };
    // Four pixels of 4 bytes make a stride of 16, and three rows make 48 bytes. The short row
    // therefore offers 47, and a stride of 8 holds only two pixels. The PNG row has empty
    // metadata, so the bytes alone must identify it.
    const Case cases[] = {
        {"raw pixels", rawMetadata(4, 3, stride, QImage::Format_ARGB32), raw, true},
        {"an encoded picture from an older KWin", {}, png, true},
        {"fewer bytes than the size says", rawMetadata(4, 3, stride, QImage::Format_ARGB32),
         raw.left(raw.size() - 1), false},
        {"a stride too short for the width", rawMetadata(4, 3, 8, QImage::Format_ARGB32), raw,
         false},
        {"no such format", rawMetadata(4, 3, stride, 999), raw, false},
        {"no size", rawMetadata(0, 3, stride, QImage::Format_ARGB32), raw, false},
        {"nothing written", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = KWinScreenPictures::pictureOf(c.metadata, c.bytes);
        // A mismatch here ends the whole test, so the pixel reads below never touch a null
        // picture.
        ASSERT_EQ(!picture.isNull(), c.picture);
        if (!c.picture) continue;
        EXPECT_EQ(picture.size(), QSize(4, 3));
        EXPECT_EQ(picture.pixel(3, 2), qRgb(200, 100, 50));
        EXPECT_EQ(picture.pixel(0, 0), qRgb(10, 20, 30));
    }
}

}  // namespace
}  // namespace quillet
