/*
 * Checks shapes twice: as the geometry worked out for a box and a pen width, and as the pixels
 * drawn from it. The helpers draw one shape with a black outline and red filling on white, so a
 * pixel's colour tells outline, inside and outside apart. The last two tests cover the point
 * packed into a message parameter, and the bounds events and message path of TShapeGraph.
 */
#include "monvista/graphics/UnitTShapeEx.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

QImage render(QSize size, TShapeExType shape, QRect bounds, int penWidth = 1)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawShapeEx(painter, bounds, shape, penWidth, Qt::black, Qt::red);
    return image;
}

QRgb at(const QImage& image, int x, int y)
{
    // The mask drops the alpha byte, which is FF in this format, so the result can be compared
    // with the plain constants.
    return image.pixel(x, y) & 0xFFFFFF;
}

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kRed = 0xFF0000;
constexpr QRgb kWhite = 0xFFFFFF;

// The box of pixels that are not white.
QRect inkBox(const QImage& image)
{
    // Starts null, and uniting a null rectangle with another gives the other. An image that is all
    // white therefore returns a null box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (at(image, x, y) != kWhite)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(ShapeGeometry, TriangleIn16By16HasApexTopCentreAndBaseAtTheBottom)
{
    const TShapeGeometry g = ShapeGeometry(QRect(0, 0, 16, 16), stTriangleEx, 1);
    ASSERT_EQ(g.kind, TShapeGeometry::Polygon);
    // The first point is repeated to close the outline. The base runs to x = 16, one past the
    // box's last column 15, which is why the ink below is 17 wide but 16 high.
    EXPECT_EQ(g.polygon, QPolygon({QPoint(8, 0), QPoint(0, 15), QPoint(16, 15), QPoint(8, 0)}));

    const QImage image = render(QSize(24, 24), stTriangleEx, QRect(0, 0, 16, 16));
    EXPECT_EQ(at(image, 8, 0), kBlack);
    EXPECT_EQ(at(image, 0, 15), kBlack);
    EXPECT_EQ(at(image, 16, 15), kBlack);
    EXPECT_EQ(at(image, 8, 10), kRed);
    EXPECT_EQ(at(image, 1, 1), kWhite);
    EXPECT_EQ(inkBox(image), QRect(0, 0, 17, 16));
}

TEST(ShapeGeometry, CircleInA30By20BoxIsA20By20CircleCentredHorizontally)
{
    const TShapeGeometry g = ShapeGeometry(QRect(0, 0, 30, 20), stCircleEx, 1);
    EXPECT_EQ(g.kind, TShapeGeometry::Ellipse);
    // The side is the smaller of 30 and 20, and the 10 columns left over are halved: (30 - 20) / 2
    // = 5.
    EXPECT_EQ(g.rect, QRect(5, 0, 20, 20));

    const QImage image = render(QSize(40, 30), stCircleEx, QRect(0, 0, 30, 20));
    EXPECT_EQ(inkBox(image), QRect(5, 0, 20, 20));
    EXPECT_EQ(at(image, 15, 10), kRed);
    EXPECT_EQ(at(image, 5, 0), kWhite); // the corner of the box stays outside the circle
}

TEST(ShapeGeometry, EveryShapeFollowsTheBoxRule)
{
    struct Case
    {
        TShapeExType shape;
        QRect bounds;
        int pen;
        TShapeGeometry::Kind kind;
        QRect rect;
        int corner;
    };
    // The squares are centred on the longer side: 30 x 20 at x = 10 starts at 10 + 5 = 15. The
    // corner is a quarter of the shorter side, 20 / 4 = 5. With pen 3 the box moves in by 3 / 2 =
    // 1 and measures 16 - 3 + 1 = 14.
    const Case cases[] = {
        {stRectangleEx, QRect(10, 20, 30, 20), 1, TShapeGeometry::Rectangle, QRect(10, 20, 30, 20), 0},
        {stSquareEx, QRect(10, 20, 30, 20), 1, TShapeGeometry::Rectangle, QRect(15, 20, 20, 20), 0},
        {stRoundRectEx, QRect(0, 0, 30, 20), 1, TShapeGeometry::RoundRect, QRect(0, 0, 30, 20), 5},
        {stRoundSquareEx, QRect(0, 0, 20, 30), 1, TShapeGeometry::RoundRect, QRect(0, 5, 20, 20), 5},
        {stEllipseEx, QRect(0, 0, 30, 20), 1, TShapeGeometry::Ellipse, QRect(0, 0, 30, 20), 0},
        // A wider pen moves the box in by half its width and shrinks it.
        {stRectangleEx, QRect(0, 0, 16, 16), 3, TShapeGeometry::Rectangle, QRect(1, 1, 14, 14), 0},
        // Pen width 0 draws one pixel less.
        {stRectangleEx, QRect(0, 0, 16, 16), 0, TShapeGeometry::Rectangle, QRect(0, 0, 16, 16), 0},
    };
    for (const Case& c : cases) {
        const TShapeGeometry g = ShapeGeometry(c.bounds, c.shape, c.pen);
        EXPECT_EQ(g.kind, c.kind) << int(c.shape);
        EXPECT_EQ(g.corner, c.corner) << int(c.shape);
        EXPECT_EQ(g.rect, c.rect) << int(c.shape) << " pen " << c.pen;
    }
}

TEST(ShapeGeometry, RectangleCoversExactlyTheBox)
{
    const QImage image = render(QSize(30, 30), stRectangleEx, QRect(4, 5, 16, 10));
    EXPECT_EQ(inkBox(image), QRect(4, 5, 16, 10));
    EXPECT_EQ(at(image, 4, 5), kBlack);
    EXPECT_EQ(at(image, 19, 14), kBlack);
    EXPECT_EQ(at(image, 10, 10), kRed);
}

TEST(MessageParams, ScreenPointsSurviveTheParameter)
{
    // Negative values must keep their sign on the way back. 32767 and -32768 are the two ends of a
    // signed 16-bit number.
    for (QPoint p : {QPoint(0, 0), QPoint(1919, 1079), QPoint(-5, 300), QPoint(32767, -32768)})
        EXPECT_EQ(ParamToPoint(PointToParam(p)), p);
}

TEST(TShapeGraphTest, BoundsFollowTheSettersAndPerformReachesWindowProc)
{
    TShapeGraph g;
    int events = 0;
    g.OnBoundsChange = [&](TShapeGraph*) { ++events; };
    g.SetLeft(10);
    g.SetTop(20);
    g.SetLeft(10); // unchanged: no event
    g.SetWidth(16);
    g.SetWidth(16); // width fires every time
    g.SetHeight(8);
    EXPECT_EQ(g.BoundsRect(), QRect(10, 20, 16, 8));
    // Left, top, width twice and height make five; the repeated left adds none.
    EXPECT_EQ(events, 5);

    TMessage seen;
    g.WindowProc = [&](TMessage& m) {
        // The copy is taken before Result is set. The message comes by reference, so the 42
        // written here is what Perform returns.
        seen = m;
        m.Result = 42;
    };
    EXPECT_EQ(g.Perform(WM_TIMER, 7, 9), 42);
    EXPECT_EQ(seen.Msg, WM_TIMER);
    EXPECT_EQ(seen.WParam, 7);
    EXPECT_EQ(seen.LParam, 9);
}
