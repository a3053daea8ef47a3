// The office map's legend: colour swatches or status pictures, each followed by the status name.
#include "OfficeMapFixture.h"

#include "tests/support/TempProgramDir.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

TEST_F(OfficeMapTest, ColourLegendLaysOutElevenSwatchesAndNamesLeftToRight)
{
    // TColor stores blue, green, red from high to low byte, so 0x00123456 must come out as
    // QColor(0x56, 0x34, 0x12) at the end of the test.
    store.SetStatusColor(3, 0x00123456);
    map->StatusNaming = false;
    map->SetDisType(dtDraw);
    QWidget* panel = map->findChild<QWidget*>(QStringLiteral("PanelLegend"));
    EXPECT_EQ(panel->height(), 32);
    // Gives 12 for the panel height of 32; swatches and names share this top edge.
    const int top = (32 - 16) / 2 + 4;
    // x follows the layout: the first swatch stands at 8, its name at 8 + 16 + 3 = 27, and the
    // next swatch 5 pixels after the end of that name.
    int x = 8;
    for (int i = 0; i < kAgentStatusCount; ++i) {
        QLabel* shape = map->LegendShapes()[std::size_t(i)];
        QLabel* label = map->LegendLabels()[std::size_t(i)];
        // With StatusNaming off the legend has its own name for status 6, so AgentStatusName
        // cannot be used for it.
        const QString name = i == 6 ? QStringLiteral("工作态") : AgentStatusName(i);
        EXPECT_EQ(shape->geometry(), QRect(x, top, 16, 16)) << i;
        EXPECT_EQ(shape->palette().color(QPalette::Window), ToQColor(store.StatusColor(i))) << i;
        EXPECT_EQ(shape->toolTip(), name);
        EXPECT_FALSE(shape->isHidden());
        EXPECT_TRUE(map->LegendImages()[std::size_t(i)]->isHidden());
        x += 16 + 3;
        EXPECT_EQ(label->text(), name);
        EXPECT_EQ(label->pos(), QPoint(x, top)) << i;
        // A name of width 0 would let the following positions agree although nothing is readable.
        ASSERT_GT(label->width(), 0);
        x += label->width() + 5;
    }
    EXPECT_EQ(map->LegendShapes()[3]->palette().color(QPalette::Window), QColor(0x56, 0x34, 0x12));
}

TEST_F(OfficeMapTest, PictureLegendDrawsExistingPicturesStretchedAndLeavesMissingOnesEmpty)
{
    TempProgramDir dir;
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.file(QStringLiteral("Image/AgentStatus2.bmp"))));
    // The path stored for a status decides its picture, not the number in the file name:
    // AgentStatus2.bmp serves status 1 here.
    store.SetStatusPicture(1, dir.file(QStringLiteral("Image/AgentStatus2.bmp")));
    store.SetStatusPicture(2, dir.file(QStringLiteral("Image/missing.bmp")));
    map->SetDisType(dtBitmap);
    EXPECT_EQ(map->findChild<QWidget*>(QStringLiteral("PanelLegend"))->height(), 40);
    // Gives 16. The formula still uses 16 and not the picture size of 24, so the pictures end
    // exactly at the panel's lower edge, 16 + 24 = 40.
    const int top = (40 - 16) / 2 + 4;
    int x = 8;
    for (int i = 0; i < kAgentStatusCount; ++i) {
        QLabel* image = map->LegendImages()[std::size_t(i)];
        EXPECT_EQ(image->geometry(), QRect(x, top, 24, 24)) << i;
        EXPECT_TRUE(map->LegendShapes()[std::size_t(i)]->isHidden());
        x += 24 + 3 + map->LegendLabels()[std::size_t(i)]->width() + 5;
    }
    const QImage shown = map->LegendImages()[1]->pixmap().toImage();
    EXPECT_EQ(shown.size(), QSize(24, 24));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red));
    // Red in the far corner as well shows that the 8 x 8 picture was stretched to 24 x 24, not
    // placed at the top left.
    EXPECT_EQ(shown.pixelColor(23, 23), QColor(Qt::red));
    // A missing file still gets a pixmap, transparent in the middle.
    EXPECT_EQ(map->LegendImages()[2]->pixmap().toImage().pixelColor(12, 12).alpha(), 0);

    map->SetDisType(dtDraw); // back to colours: the pictures go
    EXPECT_TRUE(map->LegendImages()[1]->isHidden());
    EXPECT_FALSE(map->LegendShapes()[1]->isHidden());
}

// The role icons explain the figure shapes: the triangle, circle and square of role images 0, 1, 2.
TEST_F(OfficeMapTest, RoleLegendDrawsEachRoleInItsFigureShape)
{
    struct Case
    {
        const char* caption;
        bool cornerInked; // (1, 1): only the square reaches the corner
        bool apexInked;   // (8, 1)
        bool baseInked;   // (1, 14): the triangle's base and the square
    };
    // Three sample points are enough to tell the shapes apart: the triangle lacks only the corner,
    // the circle lacks corner and base, and the square has them all.
    const Case cases[] = {
        {"班长", false, true, true}, {"前台", false, true, false}, {"后台", true, true, true}};
    map->show();
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        auto* icon = map->findChild<QLabel*>(QStringLiteral("imgRole%1").arg(i));
        auto* caption = map->findChild<QLabel*>(QStringLiteral("lblRole%1").arg(i));
        ASSERT_TRUE(icon && caption) << i;
        EXPECT_EQ(caption->text(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(icon->isVisible()) << c.caption;
        EXPECT_LT(icon->geometry().right(), caption->geometry().left())
            << "the icon stands before its caption";
        const QImage image = icon->pixmap().toImage();
        ASSERT_FALSE(image.isNull()) << c.caption;
        // Any pixel that is not fully transparent counts as ink, whether outline or filling.
        auto inked = [&image](int x, int y) { return qAlpha(image.pixel(x, y)) != 0; };
        EXPECT_EQ(inked(1, 1), c.cornerInked) << c.caption;
        EXPECT_EQ(inked(8, 1), c.apexInked) << c.caption;
        EXPECT_EQ(inked(1, 14), c.baseInked) << c.caption;
        EXPECT_EQ(image.pixelColor(8, 10), QColor(Qt::white)) << c.caption << ": filled inside";
        EXPECT_EQ(image.pixelColor(8, 15), QColor(Qt::black)) << c.caption << ": outlined at the bottom";
    }
}
