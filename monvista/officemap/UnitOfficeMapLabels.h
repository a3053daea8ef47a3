#pragma once
// Label arrangement of an office map. Each visible figure tries the label positions 3, 2 and 1 in
// turn and takes the first whose rectangle starts at x >= 0 and intersects no figure and no label
// placed before it; with none free it keeps position 3. The arranger finds the same answer as
// the literal all-pairs check through a uniform grid, in near-linear time.

#include <QFont>
#include <QHash>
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

private:
    void buildGrid(const std::vector<TLabelInput>& inputs);
    void insert(int rectIndex);
    bool blocked(const TEdgeRect& r) const;
    int cellX(int x) const;
    int cellY(int y) const;

    std::vector<TEdgeRect> m_rects; // figures and accepted labels
    std::vector<int> m_head;        // first node of each cell, -1 when none
    std::vector<int> m_nodeNext;    // next node of the same cell
    std::vector<int> m_nodeRect;    // rectangle a node refers to
    std::vector<quint8> m_result;
    int m_originX = 0;
    int m_originY = 0;
    int m_cell = 1;
    int m_cols = 1;
    int m_rows = 1;
};

// Caption widths by text, so that a map arranged at every refresh measures only the captions that
// changed. Cleared when the font changes or the cache outgrows its use.
class TTextWidthCache final
{
public:
    int width(const QString& text, const QFontMetrics& metrics, const QFont& font);

private:
    QFont m_font;
    QHash<QString, int> m_widths;
};
