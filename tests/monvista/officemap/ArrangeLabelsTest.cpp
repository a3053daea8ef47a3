#include "OfficeMapFixture.h"

#include <random>

namespace {

std::vector<quint8> Positions(const TfrmOfficeMap& map)
{
    std::vector<quint8> p;
    for (const TAgentImage* f : map.Agents())
        p.push_back(f->LabelPosition());
    return p;
}

// Positions start at -40 so that some places lie off the map, and a size may be 0, which gives
// empty rectangles. Height is at most half the largest width, as for a line of text.
QRect RandomRect(std::mt19937& rng, int span)
{
    std::uniform_int_distribution<int> pos(-40, span);
    std::uniform_int_distribution<int> size(0, 40);
    return QRect(pos(rng), pos(rng), size(rng), size(rng) / 2);
}

} // namespace

class LabelPlacementTest : public OfficeMapTest
{
protected:
    // Figures with narrow work-number captions, signed in, painted once so that they are visible.
    void place(const std::vector<QPoint>& seats)
    {
        std::vector<std::pair<quint32, TAgentStatusRec>> agents;
        for (std::size_t i = 0; i < seats.size(); ++i) {
            const quint32 ip = Ip(10, 0, 0, int(i + 1));
            store.AddSeat(MakeSeat(1, ip, seats[i].x(), seats[i].y()));
            // Captions stay one digit wide only up to nine seats.
            agents.emplace_back(ip, MakeRecord(quint16(1 + i), 1)); // one-digit captions
        }
        map->SetLabelStyle(lsWorkNo);
        map->LoadOffice(office(1));
        deliver(agents);
        map->RefreshOffice();
        // Labels are arranged only for visible figures, and none is visible before a paint; hence
        // the second refresh after it.
        map->MapHost()->PaintMap(); // the paint decides which figures are visible
        map->RefreshOffice();
    }
};

TEST_F(LabelPlacementTest, LeftEdgeFigureSkipsTheLeftPlaceAndGoesBelow)
{
    // The first caption would start at x = 16 + 2 = 18 and run into the figure at 20. The left
    // place would begin below 0, so the one below is left, at y = 118.
    place({{0, 100}, {20, 100}}); // the second figure takes the first one's right-hand place
    EXPECT_EQ(figure(0)->LabelPosition(), 1);
    EXPECT_EQ(figure(0)->ALabel()->Y(), 100 + 16 + 2);
}

TEST_F(LabelPlacementTest, FigureWithNoFreePlaceKeepsTheRightHandPlace)
{
    // The caption below would start at y = 118 and reach into the third figure at 120.
    place({{0, 100}, {20, 100}, {0, 120}}); // the place below is taken too
    EXPECT_EQ(figure(0)->LabelPosition(), 3);
    EXPECT_EQ(figure(0)->ALabel()->X(), 16 + 2);
}

TEST_F(LabelPlacementTest, FreeLeftPlaceIsTakenBeforeTheOneBelow)
{
    // The right-hand caption would start at 218 and hit the figure at 220, while the space left of
    // 200 is empty.
    place({{200, 100}, {220, 100}});
    EXPECT_EQ(figure(0)->LabelPosition(), 2);
    EXPECT_EQ(figure(1)->LabelPosition(), 3);
    EXPECT_LT(figure(0)->ALabel()->X() + figure(0)->ALabel()->TextWidth(), 200);
}

TEST_F(LabelPlacementTest, HiddenFiguresNeitherBlockNorMove)
{
    // Added before place() runs, so it becomes figure 0. It stands at x = 20, where it would block
    // the other figure's right-hand caption if it counted.
    store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 9), 20, 100)); // nobody signed in there
    place({{0, 100}});
    ASSERT_EQ(map->Agents().size(), 2);
    EXPECT_FALSE(figure(0)->visible());
    EXPECT_EQ(figure(0)->LabelPosition(), 0);
    EXPECT_EQ(figure(1)->LabelPosition(), 3);
}

// Rows of desks closer than their captions are wide, as in the demo centre: in the 姓名+工号 style
// and in edit mode (descriptions, always right of the figure) no caption as drawn lies over
// another caption or a figure; a caption with no free place is shortened to what is free there
// and, at the left end of a description, keeps its row and place.
TEST_F(LabelPlacementTest, CaptionsAsDrawnNeverOverprint)
{
    std::vector<std::pair<quint32, TAgentStatusRec>> agents;
    for (int i = 0; i < 24; ++i) {
        const quint32 ip = Ip(10, 0, 0, i + 1);
        AF_Seat seat = MakeSeat(1, ip, 20 + (i % 8) * 60, 20 + (i / 8) * 52);
        seat.Description = QStringLiteral("天河座席区-%1排%2号").arg(i / 8 + 1).arg(i % 8 + 1);
        store.AddSeat(seat);
        agents.emplace_back(ip, MakeRecord(quint16(1001 + i), 1, QStringLiteral("欧阳修远")));
    }
    map->LoadOffice(office(1));
    deliver(agents);
    map->RefreshOffice();
    map->MapHost()->PaintMap();
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit mode" : "姓名+工号");
        map->SetEditMode(edit);
        map->SetLabelStyle(edit ? lsDescription : lsWorkNoAndName);
        map->RefreshOffice();
        map->MapHost()->PaintMap();
        map->ArrangeLabels();
        std::vector<QRect> captions;
        std::vector<QRect> figures;
        int shortened = 0;
        for (const TAgentImage* f : map->Agents()) {
            ASSERT_TRUE(f->visible());
            figures.push_back(f->BoundsRect());
            const TLabelEx* label = f->ALabel();
            ASSERT_FALSE(label->Caption().isEmpty());
            if (label->DrawnCaption() != label->Caption())
                ++shortened;
            if (label->DrawnCaption().isEmpty())
                continue;
            captions.emplace_back(label->X(), label->Y(), label->DrawnWidth(), label->TextHeight());
            if (edit && label->DrawnCaption() != label->Caption())
                EXPECT_TRUE(label->DrawnCaption().endsWith(u'号')) << label->DrawnCaption().toStdString();
        }
        EXPECT_GT(shortened, 0) << "the desks are too close for whole captions";
        EXPECT_GT(captions.size(), 12u) << "most captions still show";
        for (size_t i = 0; i < captions.size(); ++i) {
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(captions[i].intersects(captions[j])) << i << " over " << j;
            for (const QRect& fig : figures)
                EXPECT_FALSE(captions[i].intersects(fig)) << "caption " << i;
        }
    }
}

TEST(LabelArrangerTest, GridAgreesWithAllPairsOnRandomLayouts)
{
    std::mt19937 rng(20240607);
    // Anything left over from the layout before would show up as a difference in the next one.
    TLabelArranger arranger; // reused, as a map reuses it at every refresh
    for (int layout = 0; layout < 4000; ++layout) {
        // May be 0, so an empty layout is compared as well.
        const int n = std::uniform_int_distribution<int>(0, 80)(rng);
        const int span = std::uniform_int_distribution<int>(50, 1500)(rng);
        std::vector<TLabelInput> inputs{std::size_t(n)};
        for (TLabelInput& in : inputs) {
            in.visible = rng() % 8 != 0;
            in.figure = RandomRect(rng, span);
            for (QRect& c : in.candidates)
                c = RandomRect(rng, span);
            if (rng() % 10 == 0)
                in.candidates = {in.candidates[0], in.candidates[0], in.candidates[0]}; // edit mode
        }
        ASSERT_EQ(arranger.Arrange(inputs), ArrangeLabelRectsAllPairs(inputs)) << "layout " << layout;
    }
}

TEST(LabelArrangerTest, TouchingRectanglesDoNotBlockAndOverlappingOnesDo)
{
    TLabelInput a;
    a.visible = true;
    a.figure = QRect(0, 0, 10, 10);
    // The candidates stand in the order right, left, below, which gives the results 3, 2 and 1.
    a.candidates = {QRect(10, 0, 5, 5), QRect(-5, 0, 5, 5), QRect(0, 10, 5, 5)};
    TLabelInput b = a;
    // a's right-hand label covers columns 10 to 14 and b begins at column 14.
    b.figure = QRect(14, 0, 10, 10); // overlaps a's right-hand label by one column
    b.candidates = {QRect(24, 0, 5, 5), QRect(15, 0, 5, 5), QRect(14, 10, 5, 5)};
    TLabelArranger arranger;
    // a's right place overlaps b by one column, its left place starts below 0, its lower one
    // only touches a; b's left place overlaps b itself.
    EXPECT_EQ(arranger.Arrange({a, b}), (std::vector<quint8>{1, 3}));
    EXPECT_EQ(ArrangeLabelRectsAllPairs({a, b}), (std::vector<quint8>{1, 3}));
}

TEST_F(OfficeMapTest, ArrangeLabelsEqualsTheAllPairsRuleOnRandomOffices)
{
    std::mt19937 rng(7);
    const QStringList names = {"AB", "张三", "王小明", "欧阳修远", "L", "Mary Ann", ""};
    for (int layout = 0; layout < 300; ++layout) {
        // The store is kept for the whole test, so the seats of the last layout have to go first.
        store.ClearMap();
        const int n = std::uniform_int_distribution<int>(1, 60)(rng);
        const int span = std::uniform_int_distribution<int>(60, 600)(rng);
        std::vector<std::pair<quint32, TAgentStatusRec>> agents;
        for (int i = 0; i < n; ++i) {
            const quint32 ip = Ip(10, 1, i / 250, i % 250 + 1);
            store.AddSeat(MakeSeat(1, ip, int(rng() % span), int(rng() % span)));
            agents.emplace_back(ip, MakeRecord(quint16(1 + rng() % 9999), quint16(rng() % 11),
                                               names[int(rng() % names.size())]));
        }
        map->SetEditMode(rng() % 6 == 0);
        map->SetShowNotLogin(rng() % 2 == 0);
        map->SetLabelStyle(TLabelStyle(rng() % 7));
        map->SetFigureSize(int(8 + rng() % 24));
        map->LoadOffice(office(1));
        deliver(agents);
        map->RefreshOffice();
        map->MapHost()->PaintMap();
        // Both rules start from the same cleared positions; otherwise the second could pass on
        // results the first had left behind.
        for (TAgentImage* f : map->Agents())
            f->SetLabelPosition(0);
        map->ArrangeLabels();
        const std::vector<quint8> fast = Positions(*map);
        for (TAgentImage* f : map->Agents())
            f->SetLabelPosition(0);
        map->ArrangeLabelsAllPairs();
        ASSERT_EQ(fast, Positions(*map)) << "layout " << layout;
    }
}
