/*
 * Drives the map surface as a user and the figures would, then reads single pixels of its back
 * buffer. A full pass in PaintMap sizes the surface and draws the picture, the figures and their
 * captions; later changes are posted as messages and drawn one figure at a time when deliver()
 * hands them out. Pictures are decoded in the background, so tests that need one wait until
 * MapLoading() is false. Parking and releasing drop the buffer, and only another full pass brings
 * it back. Most figures are 16 pixels wide, so a figure at 100 is probed at its middle, 108.
 */
#include "GraphicsFixture.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kFlashRgb = 0xF8F8E8; // red F8, green F8, blue E8

QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Each colour channel may differ by the tolerance. This is for pictures that went through JPEG,
// which does not keep colours exactly.
bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int inkIn(const QImage& image, const QRect& area)
{
    int ink = 0;
    // bottom() and right() are the last row and column inside the area, hence the <=. The area
    // must lie within the image, since pixel() gives no usable value outside it.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += (image.pixel(x, y) & 0xFFFFFF) != kWhite;
    return ink;
}

void rightClick(QWidget* w, QPoint pos)
{
    QContextMenuEvent e(QContextMenuEvent::Mouse, pos, w->mapToGlobal(pos));
    // sendEvent returns after the handler has run, so a test can look at the menus straight away.
    QCoreApplication::sendEvent(w, &e);
}

void moveTo(QWidget* w, QPoint pos)
{
    // No button is held. Qt passes such a move only to a widget with mouse tracking on, so the
    // hover test depends on the surface having it.
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

using SurfaceTest = GraphicsTest;

TEST_F(SurfaceTest, ExtentGrowsPastTheParentForAFarFigure)
{
    addFigure(1500, 100, 1);
    surface->PaintMap();
    // The far figure sets the width: its left edge, its 16 pixels and a margin of 20 give 1536.
    // Downwards it needs only 100 + 16 + 20 = 136, so the height stays at 600.
    EXPECT_EQ(surface->size(), QSize(1500 + 16 + 20, 600));
    EXPECT_EQ(surface->Buffer().size(), surface->size());

    TScrollBoxEx lone;
    lone.PaintMap();
    // Without a parent to fill and without figures the surface falls back to a fixed size.
    EXPECT_EQ(lone.size(), QSize(1200, 1000));
}

// Positions and sizes past what a map can show are held to its edge: no int overflows in the
// bounds or captions, and the surface (and its buffer) stays a few thousand pixels a side.
TEST_F(SurfaceTest, ExtremePositionsAndSizesStayWithinWhatAMapShows)
{
    // The rows cover a position past the far edge, the smallest int (written as a subtraction
    // because 2147483648 does not fit an int), a position and size both too large, a negative size
    // that becomes 0, and a size that would overflow when added to 100.
    const struct
    {
        int x, y, size;
        QRect bounds;
    } cases[] = {
        {2147483647, 2147483647, 16, {kMaxMapCoordinate, kMaxMapCoordinate, 16, 16}},
        {-2147483647 - 1, -5, 16, {0, 0, 16, 16}},
        {30000, 100, 30000, {kMaxMapCoordinate, 100, kMaxFigureSize, kMaxFigureSize}},
        {100, 100, -16, {100, 100, 0, 0}},
        {100, 100, 2147483647, {100, 100, kMaxFigureSize, kMaxFigureSize}},
    };
    // The furthest a figure can reach, plus the margin of 20 that the extent adds.
    const int most = kMaxMapCoordinate + kMaxFigureSize + 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " size " << c.size);
        TFigureStyle style = surface->Style();
        style.agentFigureSize = c.size;
        surface->SetStyle(style);
        TAgentImage* f = addFigure(c.x, c.y, 5, 1001, u"AB"_qs);
        f->SetLabelStyle(lsWorkNoAndName);
        f->SetLabelPosition(1);
        EXPECT_EQ(f->BoundsRect(), c.bounds);
        for (int position : {1, 2, 3}) {
            const QRect label = f->LabelRect(position);
            // A caption to the left of a figure at x = 0 ends 2 pixels before it, so it may start
            // at minus its width minus 2, but no further out.
            EXPECT_GE(label.left(), -label.width() - 2) << position;
            EXPECT_LE(label.right(), most + label.width()) << position;
            EXPECT_LE(label.bottom(), most + label.height()) << position;
        }
        surface->PaintMap();
        EXPECT_LE(surface->width(), most);
        EXPECT_LE(surface->height(), most);
        EXPECT_EQ(surface->Buffer().size(), surface->size());
        // The next case must start without this figure, or its position would still count in the
        // extent.
        figures.clear();
        owned.clear();
    }
}

TEST_F(SurfaceTest, FullPassDrawsSignedInFiguresAndTheirCaptionsOnly)
{
    TAgentImage* on = addFigure(100, 100, 5, 1023, u"AB"_qs);
    TAgentImage* off = addFigure(200, 100, 0, 1024, u"CD"_qs);
    TAgentImage* shown = addFigure(300, 100, 0);
    // Status 0 is signed out and normally not drawn; this switch makes the figure show all the
    // same.
    shown->SetShowNotLogin(true);
    for (TAgentImage* f : figures) {
        f->SetLabelStyle(lsWorkNoAndName);
        f->SetLabelPosition(3);
    }
    surface->PaintMap();
    EXPECT_TRUE(on->visible());
    EXPECT_FALSE(off->visible());
    EXPECT_TRUE(shown->visible());
    EXPECT_EQ(pixel(108, 108), statusRgb(5));
    EXPECT_EQ(pixel(100, 100), 0x000000u); // the pen
    EXPECT_EQ(pixel(208, 108), kWhite);
    EXPECT_EQ(pixel(308, 108), statusRgb(0));
    const QRect caption = on->LabelRect(3);
    // The caption starts 2 pixels right of the figure: 100 + 16 + 2 = 118.
    EXPECT_EQ(caption.topLeft(), QPoint(118, on->ALabel()->Y()));
    EXPECT_GT(inkIn(surface->Buffer(), caption), 0);
    // This is where the caption of the hidden figure at 200 would stand, so its text must be left
    // out together with the figure.
    EXPECT_EQ(inkIn(surface->Buffer(), QRect(218, 100, 30, 16)), 0);
}

TEST_F(SurfaceTest, JpegMapIsConvertedToABitmapBesideIt)
{
    QTemporaryDir dir;
    const QString jpg = dir.filePath(u"map.jpg"_qs);
    const QString bmp = dir.filePath(u"map.BMP"_qs);
    ASSERT_TRUE(solid(QSize(40, 30), QColor(30, 60, 200)).save(jpg, "JPG"));
    // The old file is red and 10 x 10, so the size and colour checked below show whether it was
    // replaced.
    ASSERT_TRUE(solid(QSize(10, 10), Qt::red).save(bmp, "BMP")); // an old conversion

    surface->LoadMap(jpg);
    // The name of the bitmap is known as soon as LoadMap returns, before the conversion has
    // finished.
    EXPECT_EQ(surface->MapFile(), bmp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !surface->MapLoading(); }, 5000));
    QImage written;
    ASSERT_TRUE(written.load(bmp, "BMP"));
    EXPECT_EQ(written.size(), QSize(40, 30));
    EXPECT_EQ(surface->MapBitmap().size(), QSize(40, 30));
    surface->PaintMap();
    EXPECT_TRUE(near(pixel(5, 5), qRgb(30, 60, 200))) << std::hex << pixel(5, 5);
    // No temporary file may be left beside the map once the conversion is over.
    EXPECT_FALSE(QFile::exists(bmp + u".tmp"_qs));
}

// The picture comes in off this thread: white until then, a later map wins over an earlier one
// still on its way, and a released map reads its picture again when loaded again.
TEST_F(SurfaceTest, MapPictureArrivesLaterAndIsGivenBackWhenReleased)
{
    QTemporaryDir dir;
    const QString blue = dir.filePath(u"blue.bmp"_qs);
    const QString green = dir.filePath(u"green.bmp"_qs);
    ASSERT_TRUE(solid(QSize(40, 30), Qt::blue).save(blue, "BMP"));
    ASSERT_TRUE(solid(QSize(50, 20), Qt::green).save(green, "BMP"));
    // Counts the pictures that really arrive. Two loads are started below but only one signal may
    // come, so the overtaken one must end silently.
    QSignalSpy loaded(surface, &TScrollBoxEx::MapLoaded);

    surface->LoadMap(blue);
    surface->LoadMap(green);
    // No events have been handled since LoadMap, so the picture cannot have been taken over yet.
    EXPECT_TRUE(surface->MapLoading());
    surface->PaintMap(); // never waits for the picture
    EXPECT_EQ(pixel(5, 5), kWhite);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !surface->MapLoading(); }, 5000));
    QTest::qWait(50); // the first decoding, if it ran, must not land afterwards
    EXPECT_EQ(loaded.size(), 1);
    // The two pictures differ in size as well as in colour, so 50 x 20 proves that the later one
    // won.
    EXPECT_EQ(surface->MapBitmap().size(), QSize(50, 20));
    surface->PaintMap();
    EXPECT_EQ(pixel(5, 5), 0x00FF00u);

    surface->ReleaseMemory();
    EXPECT_TRUE(surface->MapBitmap().isNull());
    EXPECT_TRUE(surface->Buffer().isNull());
    // The name is the same as before the release. The load must still read the file again and not
    // take the map as already loaded.
    surface->LoadMap(green);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !surface->MapLoading(); }, 5000));
    EXPECT_EQ(surface->MapBitmap().size(), QSize(50, 20));
}

namespace {

// A floor plan with soft edges, as the centre's drawings are: far more than 256 colours.
QImage softDrawing(QSize size)
{
    QImage image = solid(size, QColor(0xE8, 0xE4, 0xDA));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 5));
    p.setBrush(QColor(0x6A, 0x9F, 0xD8));
    p.drawEllipse(QRect(30, 20, size.width() - 60, size.height() - 40));
    return image;
}

} // namespace

// A covered map keeps neither its back buffer nor its picture unpacked; the next full pass paints
// exactly what it showed before, captions and status changes made meanwhile included.
TEST_F(SurfaceTest, ParkedMapPaintsTheSamePixelsWhenShownAgain)
{
    QTemporaryDir dir;
    const QString plan = dir.filePath(u"plan.bmp"_qs);
    ASSERT_TRUE(softDrawing(QSize(700, 500)).save(plan, "BMP"));
    TAgentImage* moving = addFigure(100, 100, 1, 1023, u"AB"_qs);
    addFigure(300, 200, 5, 1024, u"CD"_qs);
    for (TAgentImage* f : figures) {
        f->SetLabelStyle(lsWorkNoAndName);
        f->SetLabelPosition(3);
    }
    surface->LoadMap(plan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !surface->MapLoading(); }, 5000));
    surface->PaintMap();
    deliver();
    // copy() takes pixels of its own, so the comparison does not lean on a buffer that Park drops
    // and PaintMap fills again.
    const QImage before = surface->Buffer().copy();
    const int passes = surface->FullPassCount();

    surface->Park();
    EXPECT_TRUE(surface->Parked());
    EXPECT_TRUE(surface->Buffer().isNull());
    EXPECT_TRUE(surface->MapBitmap().isNull());
    // While parked, MapBitmap() is null although the map has a picture, so HasMap() is the one to
    // ask.
    EXPECT_TRUE(surface->HasMap());
    surface->PaintMap();
    EXPECT_FALSE(surface->Parked());
    // Showing the map again costs exactly one full pass, which unpacks the picture and builds the
    // buffer anew.
    EXPECT_EQ(surface->FullPassCount(), passes + 1);
    EXPECT_EQ(surface->Buffer(), before);

    surface->Park();
    moving->SetStatus(record(5, 1023, u"AB"_qs)); // its message finds no buffer to draw in
    deliver();
    // Handling the message must not bring a buffer back, or a covered map would take up its memory
    // again with each status change. The figure keeps the new status, and the next full pass draws
    // it.
    EXPECT_TRUE(surface->Buffer().isNull());
    surface->PaintMap();
    EXPECT_EQ(pixel(108, 108), statusRgb(5));
    EXPECT_EQ(pixel(308, 208), before.pixel(308, 208) & 0xFFFFFF) << "the other seat as it was";
    // At (50, 400) there is plain background, outside the ellipse and away from both seats.
    EXPECT_EQ(pixel(50, 400), before.pixel(50, 400) & 0xFFFFFF) << "the floor plan as it was";
}

// Parked before its picture came in: the picture is kept packed until the map is shown.
TEST_F(SurfaceTest, PictureArrivingAtAParkedMapStaysPacked)
{
    QTemporaryDir dir;
    const QString plan = dir.filePath(u"plan.bmp"_qs);
    const QImage drawn = softDrawing(QSize(300, 200));
    ASSERT_TRUE(drawn.save(plan, "BMP"));
    surface->LoadMap(plan);
    // Parks before any event is handled, so the decoded picture finds the surface already parked.
    surface->Park();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !surface->MapLoading(); }, 5000));
    EXPECT_TRUE(surface->MapBitmap().isNull());
    EXPECT_TRUE(surface->HasMap());
    surface->PaintMap();
    // BMP loses nothing, so the unpacked picture can be compared with the drawn one pixel by
    // pixel.
    EXPECT_EQ(surface->MapBitmap(), drawn);
    EXPECT_EQ(pixel(150, 100), drawn.pixel(150, 100) & 0xFFFFFF);

    surface->Park();
    // Releasing also ends the parked state and drops the packed picture; nothing is left to show
    // again.
    surface->ReleaseMemory();
    EXPECT_FALSE(surface->Parked());
    EXPECT_FALSE(surface->HasMap());
}

// A picture that does not pack stays whole while parked; only the back buffer goes.
TEST_F(SurfaceTest, ParkedMapKeepsAPictureThatDoesNotPack)
{
    QTemporaryDir dir;
    const QString plan = dir.filePath(u"photo.bmp"_qs);
    QImage photo(200, 150, QImage::Format_RGB32);
    quint32 state = 7;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            // The low 24 bits repeat only after 16,777,216 steps, so the 30,000 pixels all have
            // different colours and there are no runs to pack.
            state = state * 1664525u + 1013904223u;
            photo.setPixel(x, y, state | 0xFF000000u);
        }
    ASSERT_TRUE(photo.save(plan, "BMP"));
    surface->LoadMap(plan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !surface->MapLoading(); }, 5000));
    surface->PaintMap();
    const QImage before = surface->Buffer().copy();
    surface->Park();
    EXPECT_TRUE(surface->Buffer().isNull());
    // Unlike a packed picture, this one can still be read from MapBitmap() while the map is
    // parked.
    EXPECT_EQ(surface->MapBitmap(), photo);
    surface->PaintMap();
    EXPECT_EQ(surface->Buffer(), before);
}

TEST_F(SurfaceTest, MissingOrForeignMapShowsWhite)
{
    // A pipe named as the map is no picture: it is never opened (a read would wait for ever).
    QTemporaryDir pipes;
    const QString pipe = pipes.filePath(u"map.bmp"_qs);
    // Qt has no call to make a pipe, hence the system one. QFile::encodeName turns the path into
    // the bytes the file system expects.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    surface->LoadMap(pipe);
    EXPECT_TRUE(surface->MapBitmap().isNull());
    surface->PaintMap();
    EXPECT_EQ(pixel(5, 5), kWhite);

    QTemporaryDir dir;
    const QString png = dir.filePath(u"map.png"_qs);
    ASSERT_TRUE(solid(QSize(40, 30), Qt::blue).save(png, "PNG"));
    surface->LoadMap(png);
    // A PNG is neither taken as it is nor converted as a JPEG is, so the surface keeps no map name
    // for it.
    EXPECT_TRUE(surface->MapFile().isEmpty());
    surface->PaintMap();
    EXPECT_EQ(pixel(5, 5), kWhite);

    surface->LoadMap(dir.filePath(u"absent.bmp"_qs));
    // An absent file with an accepted ending may go through the background load and fail there, so
    // the test waits before looking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !surface->MapLoading(); }, 5000));
    EXPECT_TRUE(surface->MapBitmap().isNull());
    surface->PaintMap();
    EXPECT_EQ(pixel(5, 5), kWhite);
}

TEST_F(SurfaceTest, RightClickGoesToASignedInFigureOnlyElseToTheSurfaceMenu)
{
    QMenu figureMenu;
    figureMenu.addAction(u"监听"_qs);
    QMenu mapMenu;
    mapMenu.addAction(u"自动质检"_qs);
    surface->SetPopupMenu(&mapMenu);
    TAgentImage* out = addFigure(100, 100, 0, 1001);
    // The figure is drawn and has a menu of its own, yet its status is 0. A click on it must
    // therefore count as a click on the map.
    out->SetShowNotLogin(true);
    TAgentImage* in = addFigure(200, 100, 1, 1002);
    out->PopupMenu = &figureMenu;
    in->PopupMenu = &figureMenu;
    surface->PaintMap();

    rightClick(surface, QPoint(105, 105));
    EXPECT_TRUE(mapMenu.isVisible());
    EXPECT_FALSE(figureMenu.isVisible());
    // Hidden again so that the next check sees only what the next click opens.
    mapMenu.hide();

    rightClick(surface, QPoint(205, 105));
    EXPECT_TRUE(figureMenu.isVisible());
    EXPECT_FALSE(mapMenu.isVisible());
    // The shared menu learns from this property which agent it was opened for; here it is the work
    // number given to addFigure.
    EXPECT_EQ(figureMenu.property("Tag").toInt(), 1002);
    figureMenu.hide();
}

TEST_F(SurfaceTest, WithAlarmOffNothingFlashes)
{
    TAgentImage* f = addFigure(100, 100, 7);
    f->SetFlash(true);
    surface->PaintMap();
    deliver();
    EXPECT_FALSE(surface->AlarmOn());
    EXPECT_FALSE(surface->AlarmTimer()->isActive());
    // Called by hand, as if a last tick came after the alarm was turned off. The flash mark alone
    // must not change the colour.
    surface->AlarmTimerTimer();
    deliver();
    EXPECT_EQ(pixel(108, 108), statusRgb(7));
    EXPECT_EQ(f->CurrentColor, surface->Style().StatusColor(7));
}

TEST_F(SurfaceTest, FlashAlternatesWithoutAFullPass)
{
    TAgentImage* flashing = addFigure(100, 100, 7);
    TAgentImage* steady = addFigure(200, 100, 7);
    flashing->SetFlash(true);
    surface->PaintMap();
    deliver();
    surface->SetAlarm(true);
    EXPECT_TRUE(surface->AlarmTimer()->isActive());
    EXPECT_EQ(surface->AlarmTimer()->interval(), 240);
    const int passes = surface->FullPassCount();
    // The first tick after the alarm starts shows the flash colour, and each further tick swaps it
    // with the status colour.
    const QRgb expected[] = {kFlashRgb, statusRgb(7), kFlashRgb, statusRgb(7)};
    for (QRgb colour : expected) {
        // Calling the handler directly makes each step exact, with no waiting for the 240 ms
        // interval.
        surface->AlarmTimerTimer();
        deliver();
        EXPECT_EQ(pixel(108, 108), colour);
        // This figure has the same status but no flash mark, so its colour must hold through each
        // tick.
        EXPECT_EQ(pixel(208, 108), statusRgb(7));
    }
    // Only the flashing figure is redrawn on a tick; a full pass four times a second would repaint
    // the whole map.
    EXPECT_EQ(surface->FullPassCount(), passes);
    (void)steady;
    surface->SetAlarm(false);
    EXPECT_FALSE(surface->AlarmTimer()->isActive());
}

TEST_F(SurfaceTest, StatusChangeIsDrawnWhenItsMessageIsHandled)
{
    TAgentImage* f = addFigure(100, 100, 1);
    surface->PaintMap();
    deliver();
    const int passes = surface->FullPassCount();
    f->SetStatus(record(5));
    EXPECT_EQ(pixel(108, 108), statusRgb(1)); // posted, not yet handled
    deliver();
    EXPECT_EQ(pixel(108, 108), statusRgb(5));
    // The figure is drawn into the existing buffer, so a status change does not cost a full pass.
    EXPECT_EQ(surface->FullPassCount(), passes);
}

TEST_F(SurfaceTest, MessageForAFreedFigureIsDropped)
{
    addFigure(10, 10, 1);
    surface->PaintMap();
    auto doomed = std::make_unique<TAgentImage>(surface);
    doomed->SetSeat(seat(100, 100));
    doomed->SetStatus(record(3)); // posts a redraw naming the figure
    doomed->SetFlash(true);
    // Frees the figure while its messages are still queued. Handling them must not touch the
    // figure, and since it was never painted, its place stays white.
    doomed.reset();
    deliver();
    EXPECT_EQ(pixel(108, 108), kWhite);
}

TEST_F(SurfaceTest, ChangedCaptionReplacesTheOldTextInsteadOfOverprinting)
{
    TAgentImage* f = addFigure(100, 100, 1, 1, u"WWWWWWWW"_qs);
    f->SetLabelStyle(lsName);
    f->SetLabelPosition(3);
    surface->PaintMap();
    deliver();
    // Taken before the name changes, because LabelRect follows the current text.
    const QRect wide = f->LabelRect(3);
    ASSERT_GT(inkIn(surface->Buffer(), wide), 0);
    f->SetStatus(record(1, 1, u"i"_qs));
    deliver();
    const QRect narrow = f->LabelRect(3);
    ASSERT_LT(narrow.width(), wide.width());
    EXPECT_GT(inkIn(surface->Buffer(), narrow), 0);
    EXPECT_EQ(inkIn(surface->Buffer(),
                    QRect(narrow.right() + 2, wide.top(), wide.right() - narrow.right() - 1, wide.height())),
              0);
}

TEST_F(SurfaceTest, LeftClickSelectsEveryFigureUnderThePointAndMarksIt)
{
    TAgentImage* a = addFigure(100, 100, 1);
    TAgentImage* b = addFigure(104, 104, 1);
    TAgentImage* c = addFigure(300, 100, 1);
    // Selected before the handlers are attached, so this change is not in the count below.
    c->SetSelected(true);
    surface->PaintMap();
    deliver();
    int selects = 0;
    for (TAgentImage* f : figures)
        f->OnSelect = [&](TAgentGraph*) { ++selects; };
    // The first figure covers 100 to 115 and the second 104 to 119, so the point lies in both.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(110, 110));
    deliver();
    EXPECT_TRUE(a->Selected());
    EXPECT_TRUE(b->Selected());
    EXPECT_FALSE(c->Selected());
    // Two figures become selected and the third loses its selection; OnSelect fires for both kinds
    // of change.
    EXPECT_EQ(selects, 3);
    // Green asks for a white marker, half the figure, in the middle.
    EXPECT_EQ(pixel(308, 308 - 200), statusRgb(1));
    // The second figure lies on top. Its marker is 8 pixels wide and runs from 108 to 115, so 112
    // is white while 105 shows its status colour.
    EXPECT_EQ(pixel(112, 112), kWhite);
    EXPECT_EQ(pixel(105, 105), statusRgb(1));

    surface->SelectFigure(c);
    deliver();
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(c->Selected());
    EXPECT_EQ(pixel(308, 108), kWhite);
    // Where figures overlap, FigureAt gives the first one added, although the later one is painted
    // over it.
    EXPECT_EQ(surface->FigureAt(QPoint(110, 110)), a);
    EXPECT_EQ(surface->FigureAt(QPoint(50, 50)), nullptr);
}

TEST_F(SurfaceTest, PictureModeStretchesTheStatusPictureAtTheSeat)
{
    TFigureStyle style;
    // Pictures are indexed by status. This one is 8 x 8 and must fill the 16 x 16 figure, so both
    // corners, 100 and 115, are checked below.
    style.pictures[2] = solid(QSize(8, 8), QColor(0, 200, 100));
    surface->SetStyle(style);
    TAgentImage* f = addFigure(100, 100, 2);
    TAgentImage* none = addFigure(200, 100, 3); // no picture for status 3
    surface->SetDisplayBitmap(true);
    EXPECT_EQ(f->DisType, dtBitmap);
    surface->PaintMap();
    EXPECT_EQ(pixel(100, 100), qRgb(0, 200, 100) & 0xFFFFFF);
    EXPECT_EQ(pixel(115, 115), qRgb(0, 200, 100) & 0xFFFFFF);
    // A status without a picture draws nothing; it does not fall back to the coloured shape.
    EXPECT_EQ(pixel(208, 108), kWhite);
    (void)none;
}

TEST_F(SurfaceTest, HoverShowsTheFigureHintAndLeavingHidesIt)
{
    TAgentImage* f = addFigure(100, 100, 1, 1023, u"AB"_qs);
    surface->PaintMap();
    moveTo(surface, QPoint(105, 105));
    THintWindow* hint = surface->HintWindow();
    EXPECT_TRUE(f->showHint());
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), f->hintStr());
    EXPECT_EQ(hint->size(), QSize(200, 100));
    // The hint hangs from the figure's lower left corner, at 100 + 16 = 116, in screen coordinates
    // because it is a window of its own.
    EXPECT_EQ(hint->pos(), surface->mapToGlobal(QPoint(100, 116)));
    moveTo(surface, QPoint(400, 400));
    EXPECT_FALSE(f->showHint());
    EXPECT_FALSE(hint->isVisible());
    // Leaving the figure also shrinks the hint to nothing, so each new hover has to size it again.
    EXPECT_EQ(hint->size(), QSize(0, 0));
}
