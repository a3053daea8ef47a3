/*
 * Places captions around map figures without overlap and remembers how wide each caption is. The
 * arranger sizes a grid to all visible input, enters the figures, then takes them in input order;
 * every label it places is entered too, so earlier figures win contested room. A second,
 * brute-force function applies the same rules by comparing against every rectangle. The width
 * cache is independent of both and needs begin before width in each pass, because begin sizes the
 * slots that width indexes.
 */
#include "monvista/officemap/UnitOfficeMapLabels.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr quint8 kFallbackPosition = 3;
constexpr int kMinCell = 8;
// Cells per rectangle at most; a sparse map grows its cells instead of the grid.
constexpr std::int64_t kCellsPerRect = 4;

// Only the left edge is tested: a candidate at x = 0 passes, one at -1 is refused.
bool acceptable(const TEdgeRect& r)
{
    return r.left >= 0;
}

} // namespace

std::vector<quint8> ArrangeLabelRectsAllPairs(const std::vector<TLabelInput>& inputs)
{
    const std::size_t n = inputs.size();
    // Figures take the entries 0 to n - 1 and labels those from n on. Unused entries stay empty
    // and intersect nothing, so the check can scan the whole array at any time.
    std::vector<TEdgeRect> rects(2 * n); // all empty
    for (std::size_t i = 0; i < n; ++i)
        if (inputs[i].visible)
            rects[i] = TEdgeRect::from(inputs[i].figure);
    std::size_t next = n;
    std::vector<quint8> result(n, 0);
    const auto free = [&rects](const TEdgeRect& c) {
        return std::none_of(rects.begin(), rects.end(), [&c](const TEdgeRect& r) { return r.intersects(c); });
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!inputs[i].visible)
            continue;
        for (std::size_t k = 0; k < kLabelTryOrder.size() && result[i] == 0; ++k) {
            const TEdgeRect c = TEdgeRect::from(inputs[i].candidates[k]);
            if (acceptable(c) && free(c)) {
                rects[next++] = c;
                result[i] = kLabelTryOrder[k];
            }
        }
        if (result[i] != 0)
            continue;
        // Nowhere free: position 3, taking only what is free of it, widest first.
        result[i] = kFallbackPosition;
        TEdgeRect c = TEdgeRect::from(inputs[i].candidates[0]);
        if (!acceptable(c))
            continue;
        // Ends at the latest at width 0, because an empty rectangle counts as free.
        while (c.right > c.left && !free(c))
            --c.right;
        rects[next++] = c;
    }
    return result;
}

const std::vector<quint8>& TLabelArranger::Arrange(const std::vector<TLabelInput>& inputs)
{
    m_result.assign(inputs.size(), 0);
    m_rooms.assign(inputs.size(), -1);
    buildGrid(inputs);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].visible)
            continue;
        m_result[i] = 0;
        for (std::size_t k = 0; k < kLabelTryOrder.size(); ++k) {
            const TEdgeRect c = TEdgeRect::from(inputs[i].candidates[k]);
            if (!acceptable(c) || blocked(c))
                continue;
            // An empty label is accepted in the first position that starts at x >= 0, but takes no
            // room in the grid.
            if (!c.empty())
                insert(c);
            m_result[i] = kLabelTryOrder[k];
            break;
        }
        if (m_result[i] != 0)
            continue;
        // Nowhere free: position 3 with what is left of it. Its candidate comes first in try order.
        m_result[i] = kFallbackPosition;
        TEdgeRect c = TEdgeRect::from(inputs[i].candidates[0]);
        // A position starting left of x = 0 gets no room at all. Figures placed in full keep the
        // -1 set at the start.
        m_rooms[i] = acceptable(c) ? roomAt(c) : 0;
        c.right = c.left + m_rooms[i];
        if (!c.empty())
            insert(c);
    }
    return m_result;
}

// The widest part of r, from its left edge, that intersects nothing placed (a wider part covers
// a narrower one, so the answer is found by halving).
int TLabelArranger::roomAt(const TEdgeRect& r) const
{
    // Width lo is known to be free and nothing above hi can be. Rounding mid up makes lo advance
    // when hi is lo + 1; rounding down would loop forever. With width 10 and an obstacle 6 pixels
    // in, mid runs 5, 8, 6, 7 and the result is 6.
    int lo = 0;
    int hi = r.right - r.left;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (blocked({r.left, r.top, r.left + mid, r.bottom}))
            hi = mid - 1;
        else
            lo = mid;
    }
    return lo;
}

// The grid covers every rectangle that can be inserted or asked about: the visible figures and
// their candidate labels. Its cells are square, a power of two in size, about the size of a
// typical rectangle.
void TLabelArranger::buildGrid(const std::vector<TLabelInput>& inputs)
{
    std::int64_t minX = std::numeric_limits<int>::max(), minY = minX;
    std::int64_t maxX = std::numeric_limits<int>::min(), maxY = maxX;
    std::int64_t extentSum = 0, counted = 0;
    auto cover = [&](const QRect& q) {
        const TEdgeRect r = TEdgeRect::from(q);
        if (r.empty())
            return;
        minX = std::min<std::int64_t>(minX, r.left);
        minY = std::min<std::int64_t>(minY, r.top);
        maxX = std::max<std::int64_t>(maxX, r.right);
        maxY = std::max<std::int64_t>(maxY, r.bottom);
        extentSum += std::max(r.right - r.left, r.bottom - r.top);
        ++counted;
    };
    for (const TLabelInput& in : inputs) {
        if (!in.visible)
            continue;
        cover(in.figure);
        for (const QRect& c : in.candidates)
            cover(c);
    }
    m_nodes.clear();
    m_originX = counted ? minX : 0;
    m_originY = counted ? minY : 0;
    // The mean of the longer sides, at least 8. A mean of 50 gives shift 6, so cells of 64 pixels.
    const std::int64_t typical = counted ? std::max<std::int64_t>(kMinCell, extentSum / counted) : kMinCell;
    m_shift = 0;
    while ((std::int64_t(1) << m_shift) < typical)
        ++m_shift;
    const std::int64_t width = counted ? maxX - minX : 0, height = counted ? maxY - minY : 0;
    // Ten rectangles allow 56 cells. An extent of 1000 x 500 with 64-pixel cells needs 16 x 8 =
    // 128, so the shift rises to 7 and 8 x 4 = 32 fit.
    const std::int64_t maxCells = kCellsPerRect * counted + 16;
    while (((width >> m_shift) + 1) * ((height >> m_shift) + 1) > maxCells)
        ++m_shift;
    m_cols = int((width >> m_shift) + 1);
    m_rows = int((height >> m_shift) + 1);
    m_head.assign(std::size_t(m_cols) * std::size_t(m_rows), -1);
    // Figures go in only now, because their cells depend on the final shift and column count.
    for (const TLabelInput& in : inputs) {
        if (!in.visible)
            continue;
        const TEdgeRect r = TEdgeRect::from(in.figure);
        if (!r.empty())
            insert(r);
    }
}

void TLabelArranger::insert(const TEdgeRect& r)
{
    // Right and bottom are exclusive, hence the - 1: a rectangle ending exactly on a cell border
    // stays out of the next cell. Callers pass only non-empty rectangles.
    const int x0 = cellX(r.left), x1 = cellX(r.right - 1);
    const int y0 = cellY(r.top), y1 = cellY(r.bottom - 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            int& head = m_head[std::size_t(y) * std::size_t(m_cols) + std::size_t(x)];
            m_nodes.push_back({r, head});
            head = int(m_nodes.size()) - 1;
        }
    }
}

// Sharing a cell only selects what to compare; the exact test decides. A rectangle lying in
// several cells may be tested more than once, which does not change the answer.
bool TLabelArranger::blocked(const TEdgeRect& r) const
{
    if (r.empty())
        return false;
    const int x0 = cellX(r.left), x1 = cellX(r.right - 1);
    const int y0 = cellY(r.top), y1 = cellY(r.bottom - 1);
    for (int y = y0; y <= y1; ++y) {
        const int* row = m_head.data() + std::size_t(y) * std::size_t(m_cols);
        for (int x = x0; x <= x1; ++x) {
            for (int node = row[x]; node >= 0;) {
                const Node& n = m_nodes[std::size_t(node)];
                if (n.rect.intersects(r))
                    return true;
                node = n.next;
            }
        }
    }
    return false;
}

void TTextWidthCache::begin(const QFont& font, qsizetype slots)
{
    if (font != m_font) {
        m_slots.clear();
        m_font = font;
    }
    // Existing slots keep their widths, and added ones start at -1, meaning not yet measured.
    m_slots.resize(std::size_t(slots));
}

// The slot must be below the count given to the last begin, and the metrics must belong to the
// font given there, since neither is checked.
int TTextWidthCache::width(qsizetype slot, const QString& text, const QFontMetrics& metrics)
{
    Slot& s = m_slots[std::size_t(slot)];
    if (s.width < 0 || s.text != text) {
        s.text = text;
        s.width = metrics.horizontalAdvance(text);
    }
    return s.width;
}
