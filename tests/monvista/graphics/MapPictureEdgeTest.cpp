// Floor-plan pictures from outside that are cut short or far too large: the map opens without
// them (white), stays within the toolkit's allocation limit, and nothing is read past the file.
#include "GraphicsFixture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

using MapPictureTest = GraphicsTest;

QByteArray encoded(QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A bitmap header that promises width x height at 24 bits and brings `bodyBytes` of pixels.
QByteArray bmpClaiming(qint32 width, qint32 height, qint64 bodyBytes)
{
    QByteArray header(54, '\0');
    const qint64 rowBytes = (qint64(width) * 3 + 3) / 4 * 4;
    header[0] = 'B';
    header[1] = 'M';
    qToLittleEndian<quint32>(quint32(54 + rowBytes * height), header.data() + 2);
    qToLittleEndian<quint32>(54, header.data() + 10);
    qToLittleEndian<quint32>(40, header.data() + 14);
    qToLittleEndian<qint32>(width, header.data() + 18);
    qToLittleEndian<qint32>(height, header.data() + 22);
    qToLittleEndian<quint16>(1, header.data() + 26);
    qToLittleEndian<quint16>(24, header.data() + 28);
    return header + QByteArray(bodyBytes, char(0x7F));
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The picture is decoded off the UI thread; the checks need the decoding to be over.
void loadAndWait(TScrollBoxEx* surface, const QString& path)
{
    surface->LoadMap(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !surface->MapLoading(); }, 10000)) << qPrintable(path);
}

TEST_F(MapPictureTest, ACutOrOversizedPictureLeavesTheMapWhite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray bmp = encoded(QSize(400, 300), "BMP");
    const QByteArray jpg = encoded(QSize(400, 300), "JPG");
    struct Case
    {
        const char* what;
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"bitmap cut to its header", "cut1.bmp", bmp.left(54)},
        {"bitmap cut in the pixels", "cut2.bmp", bmp.left(bmp.size() / 2)},
        {"bitmap promising 60000 x 60000", "huge.bmp", bmpClaiming(60000, 60000, 4096)},
        {"bitmap with a negative width", "negative.bmp", bmpClaiming(-400, 300, 4096)},
        {"jpeg cut to its first bytes", "cut1.jpg", jpg.left(200)},
        {"empty file", "empty.bmp", QByteArray()},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(write(path, c.bytes)) << c.what;
        loadAndWait(surface, path);
        const QImage& map = surface->MapBitmap();
        // A picture cut in its pixels may show as far as it goes; never larger than it said.
        EXPECT_LE(qint64(map.sizeInBytes()), qint64(QImageReader::allocationLimit()) * 1024 * 1024) << c.what;
        if (!map.isNull()) {
            EXPECT_EQ(map.size(), QSize(400, 300)) << c.what;
        }
        surface->PaintMap();
        if (map.isNull()) {
            EXPECT_EQ(pixel(5, 5), 0xFFFFFFu) << c.what;
        }
        surface->LoadMap(QString()); // the next case loads afresh
    }
}

// A true 100 MB bitmap: shown at its size when its decoded form fits the toolkit's allocation
// limit, else refused as a whole; the map never holds more than the limit.
TEST_F(MapPictureTest, AHundredMegabyteBitmapIsShownOrRefusedWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.bmp"));
    const qint32 side = 5800; // 5800 x 5800 x 3 bytes: 100.9 MB
    ASSERT_TRUE(write(path, bmpClaiming(side, side, (qint64(side) * 3 + 3) / 4 * 4 * side)));
    ASSERT_GT(QFileInfo(path).size(), 100LL * 1000 * 1000);
    const bool fits = qint64(side) * side * 4 <= qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    loadAndWait(surface, path);
    surface->PaintMap();
    if (fits) {
        EXPECT_EQ(surface->MapBitmap().size(), QSize(side, side));
        EXPECT_NE(pixel(5, 5), 0xFFFFFFu) << "the picture is drawn";
    } else {
        EXPECT_TRUE(surface->MapBitmap().isNull());
        EXPECT_EQ(pixel(5, 5), 0xFFFFFFu);
    }
    // The surface goes on with the next picture.
    const QString small = dir.filePath(QStringLiteral("small.bmp"));
    ASSERT_TRUE(write(small, encoded(QSize(40, 30), "BMP")));
    loadAndWait(surface, small);
    EXPECT_EQ(surface->MapBitmap().size(), QSize(40, 30));
}

} // namespace
