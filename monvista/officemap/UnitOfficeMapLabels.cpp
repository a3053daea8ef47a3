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

bool acceptable(const TEdgeRect& r)
{
    return r.left >= 0;
}

} // namespace

std::vector<quint8> ArrangeLabelRectsAllPairs(const std::vector<TLabelInput>& inputs)
{
    const std::size_t n = inputs.size();
    std::vector<TEdgeRect> rects(2 * n); // all empty
    for (std::size_t i = 0; i < n; ++i)
        if (inputs[i].visible)
            rects[i] = TEdgeRect::from(inputs[i].figure);
    std::size_t next = n;
    std::vector<quint8> result(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (!inputs[i].visible)
            continue;
        result[i] = kFallbackPosition;
        for (std::size_t k = 0; k < kLabelTryOrder.size(); ++k) {
            const TEdgeRect c = TEdgeRect::from(inputs[i].candidates[k]);
            if (!acceptable(c))
                continue;
            const bool free = std::none_of(rects.begin(), rects.end(),
                                           [&c](const TEdgeRect& r) { return r.intersects(c); });
            if (free) {
                rects[next++] = c;
                result[i] = kLabelTryOrder[k];
                break;
            }
        }
    }
    return result;
}

const std::vector<quint8>& TLabelArranger::Arrange(const std::vector<TLabelInput>& inputs)
{
    m_result.assign(inputs.size(), 0);
    buildGrid(inputs);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].visible)
            continue;
        m_result[i] = kFallbackPosition;
        for (std::size_t k = 0; k < kLabelTryOrder.size(); ++k) {
            const TEdgeRect c = TEdgeRect::from(inputs[i].candidates[k]);
            if (!acceptable(c) || blocked(c))
                continue;
            if (!c.empty()) {
                m_rects.push_back(c);
                insert(int(m_rects.size()) - 1);
            }
            m_result[i] = kLabelTryOrder[k];
            break;
        }
    }
    return m_result;
}

// The grid covers every rectangle that can be inserted or asked about: the visible figures and
// their candidate labels. Its cell is about the size of a typical rectangle.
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
    m_rects.clear();
    m_nodeNext.clear();
    m_nodeRect.clear();
    if (counted == 0) {
        m_originX = m_originY = 0;
        m_cell = 1;
        m_cols = m_rows = 1;
        m_head.assign(1, -1);
        return;
    }
    std::int64_t cell = std::max<std::int64_t>(kMinCell, extentSum / counted);
    const std::int64_t width = maxX - minX, height = maxY - minY;
    const std::int64_t maxCells = kCellsPerRect * counted + 16;
    while ((width / cell + 1) * (height / cell + 1) > maxCells)
        cell *= 2;
    m_originX = int(minX);
    m_originY = int(minY);
    m_cell = int(std::min<std::int64_t>(cell, std::numeric_limits<int>::max() / 2));
    m_cols = int(width / m_cell + 1);
    m_rows = int(height / m_cell + 1);
    m_head.assign(std::size_t(m_cols) * std::size_t(m_rows), -1);
    for (const TLabelInput& in : inputs) {
        if (!in.visible)
            continue;
        const TEdgeRect r = TEdgeRect::from(in.figure);
        if (r.empty())
            continue;
        m_rects.push_back(r);
        insert(int(m_rects.size()) - 1);
    }
}

int TLabelArranger::cellX(int x) const
{
    return std::clamp(int((std::int64_t(x) - m_originX) / m_cell), 0, m_cols - 1);
}

int TLabelArranger::cellY(int y) const
{
    return std::clamp(int((std::int64_t(y) - m_originY) / m_cell), 0, m_rows - 1);
}

void TLabelArranger::insert(int rectIndex)
{
    const TEdgeRect& r = m_rects[std::size_t(rectIndex)];
    const int x0 = cellX(r.left), x1 = cellX(r.right - 1);
    const int y0 = cellY(r.top), y1 = cellY(r.bottom - 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            int& head = m_head[std::size_t(y) * std::size_t(m_cols) + std::size_t(x)];
            m_nodeNext.push_back(head);
            m_nodeRect.push_back(rectIndex);
            head = int(m_nodeRect.size()) - 1;
        }
    }
}

bool TLabelArranger::blocked(const TEdgeRect& r) const
{
    if (r.empty())
        return false;
    const int x0 = cellX(r.left), x1 = cellX(r.right - 1);
    const int y0 = cellY(r.top), y1 = cellY(r.bottom - 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            for (int node = m_head[std::size_t(y) * std::size_t(m_cols) + std::size_t(x)]; node >= 0;
                 node = m_nodeNext[std::size_t(node)]) {
                if (m_rects[std::size_t(m_nodeRect[std::size_t(node)])].intersects(r))
                    return true;
            }
        }
    }
    return false;
}

int TTextWidthCache::width(const QString& text, const QFontMetrics& metrics, const QFont& font)
{
    constexpr qsizetype kMaxEntries = 65536;
    if (font != m_font || m_widths.size() > kMaxEntries) {
        m_widths.clear();
        m_font = font;
    }
    auto it = m_widths.constFind(text);
    if (it != m_widths.constEnd())
        return *it;
    const int w = metrics.horizontalAdvance(text);
    m_widths.insert(text, w);
    return w;
}
