#pragma once
// Label arrangement of an office map. Each visible figure tries the label positions 3, 2 and 1 in
// turn and takes the first whose rectangle starts at x >= 0 and intersects no figure and no label
// placed before it; with none free it keeps position 3, shortened to the room free there. The arranger finds
// the same answer as the literal all-pairs check through a uniform grid, in near-linear time.

#include <QFont>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

class QFontMetrics;

// The positions in the order they are tried (3 right, 2 left, 1 below).
inline constexpr std::array<quint8, 3> kLabelTryOrder = {3, 2, 1};

// One figure as the arrangement sees it.
struct TLabelInput
{
    bool visible = false;
    QRect figure;                    // the figure's map rectangle
    std::array<QRect, 3> candidates; // its label rectangle for positions 3, 2, 1 (try order)
};

// A rectangle with exclusive right and bottom edges, as the map's rectangles are compared:
// empty ones intersect nothing, and rectangles that only touch do not intersect.
struct TEdgeRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static TEdgeRect from(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    bool empty() const { return right <= left || bottom <= top; }
    bool intersects(const TEdgeRect& o) const
    {
        return qMax(left, o.left) < qMin(right, o.right) && qMax(top, o.top) < qMin(bottom, o.bottom);
    }
};

// The chosen position of each figure (1..3); 0 for a hidden figure, whose position stays as it was.
std::vector<quint8> ArrangeLabelRectsAllPairs(const std::vector<TLabelInput>& inputs);

// The grid version. Keeps its buffers between calls, so a map arranged at every refresh does not
// allocate again.
class TLabelArranger final
{
public:
    const std::vector<quint8>& Arrange(const std::vector<TLabelInput>& inputs);
    // After Arrange: the width each figure's label may take, -1 for the whole caption. A label that
    // fits in none of its places keeps position 3 with only the room left free there (0: none), so
    // that it never lies over another label or figure.
    const std::vector<int>& Rooms() const { return m_rooms; }

private:
    struct Node
    {
        TEdgeRect rect;
        int next; // next node of the same cell, -1 at the end
    };

    void buildGrid(const std::vector<TLabelInput>& inputs);
    void insert(const TEdgeRect& r);
    bool blocked(const TEdgeRect& r) const;
    int roomAt(const TEdgeRect& r) const;
    int cellX(int x) const { return qBound(0, int((qint64(x) - m_originX) >> m_shift), m_cols - 1); }
    int cellY(int y) const { return qBound(0, int((qint64(y) - m_originY) >> m_shift), m_rows - 1); }

    std::vector<int> m_head; // first node of each cell, -1 when none
    std::vector<Node> m_nodes;
    std::vector<quint8> m_result;
    std::vector<int> m_rooms;
    qint64 m_originX = 0;
    qint64 m_originY = 0;
    int m_shift = 0; // cells are 2^m_shift pixels square
    int m_cols = 1;
    int m_rows = 1;
};

// Caption widths of the figures, one slot per figure, so that a map arranged at every refresh
// measures only the captions that changed. All slots are dropped when the font changes.
class TTextWidthCache final
{
public:
    void begin(const QFont& font, qsizetype slots);
    int width(qsizetype slot, const QString& text, const QFontMetrics& metrics);

private:
    struct Slot
    {
        QString text;
        int width = -1;
    };
    QFont m_font;
    std::vector<Slot> m_slots;
};
