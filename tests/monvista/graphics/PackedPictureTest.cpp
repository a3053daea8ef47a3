/*
 * Packs pictures made in code, unpacks them and compares the result with the original. One maker
 * draws long runs of one colour, one fills the picture with noise and one uses a colour table. The
 * first test wants an exact round trip in several formats, the second a real saving for a drawing
 * and an empty result for noise and null pictures.
 */
#include "monvista/graphics/PackedPicture.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A drawing with soft edges: hundreds of colours, long runs of one.
QImage drawing(QSize size, QImage::Format format)
{
    QImage image(size, format);
    image.fill(QColor(0xE8, 0xE4, 0xDA));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 3));
    p.setBrush(QColor(20, 90, 200, 180));
    p.drawEllipse(QRect(QPoint(2, 3), size - QSize(6, 5)));
    p.drawLine(0, size.height() - 1, size.width() - 1, 0);
    return image;
}

// Every pixel different: the packing gains nothing.
QImage noise(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A fixed start gives the same picture on each run. The low 24 bits, which are the colour,
    // come round again only after 16,777,216 steps, so no two pixels here match.
    quint32 state = 12345;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, state | 0xFF000000u);
        }
    return image;
}

QImage indexed()
{
    // At one byte a pixel, 71 pixels are padded to 72 bytes a row, so the padding is tested here
    // too. For this format setPixel takes an index into the colour table, not a colour.
    QImage image(71, 50, QImage::Format_Indexed8);
    image.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, uint((x / 10 + y / 10) % 3));
    return image;
}

TEST(PackedPictureTest, GivesBackThePictureItPacked)
{
    const struct
    {
        const char* name;
        QImage picture;
    } cases[] = {
        {"opaque drawing", drawing(QSize(321, 200), QImage::Format_RGB32)},
        {"drawing with alpha", drawing(QSize(64, 48), QImage::Format_ARGB32_Premultiplied)},
        {"24-bit, rows padded", drawing(QSize(33, 17), QImage::Format_RGB888)},
        {"indexed, with its colour table", indexed()},
        {"one row", drawing(QSize(300, 1), QImage::Format_RGB32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture = c.picture;
        picture.setDotsPerMeterX(3780);
        picture.setDotsPerMeterY(2835);
        const PackedPicture packed(picture);
        ASSERT_FALSE(packed.isEmpty());
        const QImage back = packed.unpack();
        EXPECT_EQ(back.format(), picture.format());
        EXPECT_EQ(back, picture); // size, format, colour table and every pixel
        // Comparing two QImages leaves the resolution out, so it is checked on its own.
        EXPECT_EQ(back.dotsPerMeterX(), 3780);
        EXPECT_EQ(back.dotsPerMeterY(), 2835);
    }
}

TEST(PackedPictureTest, DrawingKeepsInAFractionOfItsBytesNoiseAndNullPackEmpty)
{
    const QImage picture = drawing(QSize(1200, 900), QImage::Format_RGB32);
    const PackedPicture packed(picture);
    // 1200 x 900 x 4 is 4,320,000 bytes, so the packed form must stay under 216,000.
    EXPECT_LT(packed.packedBytes(), picture.sizeInBytes() / 20);

    const PackedPicture noisy(noise(QSize(97, 61)));
    EXPECT_TRUE(noisy.isEmpty());
    EXPECT_TRUE(noisy.unpack().isNull());

    const PackedPicture none{QImage()};
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(none.unpack().isNull());
    EXPECT_TRUE(PackedPicture().unpack().isNull());
}

} // namespace
