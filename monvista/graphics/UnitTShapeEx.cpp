/*
 * Holds the geometry and messages of map figures, works out and paints their shapes, and keeps the
 * captions and the hint window. A figure's setters clamp the value, rebuild the bounds and then
 * call the bounds hooks. A caption's setters store the value and post a redraw message to the host
 * surface, whose font also measures the text. Shapes are computed first in GDI's pixel rules and
 * only then turned into Qt drawing calls.
 */
#include "monvista/graphics/UnitTShapeEx.h"

#include "platform/widgets/WindowMessage.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QToolTip>

#include <algorithm>

// Packs x into the low and y into the high 16 bits. Going through quint16 keeps the sign bits of a
// negative x out of y's half: (-1, 2) becomes 0x0002FFFF. Coordinates outside -32768..32767 wrap.
qintptr PointToParam(QPoint p)
{
    const auto x = quint32(quint16(qint16(p.x())));
    const auto y = quint32(quint16(qint16(p.y())));
    return qintptr(x | (y << 16));
}

QPoint ParamToPoint(qintptr param)
{
    const auto bits = quint32(param);
    // The qint16 step restores the sign, so 0xFFFF reads as -1 and not 65535.
    return {qint16(quint16(bits & 0xFFFF)), qint16(quint16(bits >> 16))};
}

QColor ToQColor(TColor color)
{
    // Red sits in the lowest byte and blue in the third, so 0x0000FF is pure red; bits above the
    // third byte are dropped.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// TShapeGraph

TShapeGraph::TShapeGraph() : WindowProc([this](TMessage& m) { WndProc(m); })
{
}

// Positions and sizes are held to what a map can show (see kMaxMapCoordinate).
void TShapeGraph::SetLeft(int value)
{
    value = ClampMapCoordinate(value);
    // Compared after clamping, so a value that clamps to the present position reports no change.
    if (value == m_left)
        return;
    m_left = value;
    boundsChanged();
}

void TShapeGraph::SetTop(int value)
{
    value = ClampMapCoordinate(value);
    if (value == m_top)
        return;
    m_top = value;
    boundsChanged();
}

void TShapeGraph::SetWidth(int value)
{
    // Unlike the position setters, this runs the bounds hooks even when the size stays the same.
    m_width = ClampFigureSize(value);
    boundsChanged();
}

void TShapeGraph::SetHeight(int value)
{
    m_height = ClampFigureSize(value);
    boundsChanged();
}

void TShapeGraph::boundsChanged()
{
    // Rebuilt before the hooks run, so both the virtual one and the OnBoundsChange handler read
    // the new rectangle.
    m_bounds = QRect(m_left, m_top, m_width, m_height);
    BoundsChanged();
    if (OnBoundsChange)
        OnBoundsChange(this);
}

qintptr TShapeGraph::Perform(int msg, qintptr wParam, qintptr lParam)
{
    // Delivered at once, not queued; the result stays 0 unless a handler sets it.
    TMessage message{msg, wParam, lParam, 0};
    if (WindowProc)
        WindowProc(message);
    return message.Result;
}

void TShapeGraph::WndProc(TMessage&)
{
}

// Shape drawing

TShapeGeometry ShapeGeometry(const QRect& bounds, TShapeExType shape, int penWidth)
{
    // The outline is inset so that a centred pen stays within the bounds: a 16 by 16 box at 0 with
    // pen 3 gives x = 1 and w = 14.
    int x = bounds.left() + penWidth / 2;
    int y = bounds.top() + penWidth / 2;
    int w = bounds.width() - penWidth + 1;
    int h = bounds.height() - penWidth + 1;
    // Width 0 still draws one pixel, so it must give the same box as width 1: for 16 pixels, 17 -
    // 1 = 16.
    if (penWidth == 0) {
        --w;
        --h;
    }
    const int s = std::min(w, h);
    // These shapes take the shorter side and are centred along the longer one: 20 by 16 with pen 1
    // gives a 16-pixel square moved right by 2.
    if (shape == stSquareEx || shape == stRoundSquareEx || shape == stCircleEx) {
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    TShapeGeometry g;
    g.rect = QRect(QPoint(x, y), QPoint(x + w - 1, y + h - 1));
    switch (shape) {
    case stRectangleEx:
    case stSquareEx:
        g.kind = TShapeGeometry::Rectangle;
        break;
    case stRoundRectEx:
    case stRoundSquareEx:
        g.kind = TShapeGeometry::RoundRect;
        // A corner diameter, not a radius; DrawShapeEx halves it for Qt.
        g.corner = s / 4;
        break;
    case stEllipseEx:
    case stCircleEx:
        g.kind = TShapeGeometry::Ellipse;
        break;
    case stTriangleEx:
        g.kind = TShapeGeometry::Polygon;
        g.polygon << QPoint(x + w / 2, y) << QPoint(x, y + h - 1) << QPoint(x + w, y + h - 1)
                  << QPoint(x + w / 2, y);
        break;
    }
    return g;
}

namespace {

// A GDI rectangle (right and bottom exclusive) as the outline Qt strokes: one pixel in from
// those edges, so the pen covers exactly the GDI pixels.
QRect strokeRect(const QRect& gdi)
{
    return gdi.adjusted(0, 0, -1, -1);
}

} // namespace

void DrawShapeEx(QPainter& painter, const QRect& bounds, TShapeExType shape, int penWidth, const QColor& pen,
                 const QColor& brush)
{
    const TShapeGeometry g = ShapeGeometry(bounds, shape, penWidth);
    painter.setPen(QPen(pen, penWidth));
    painter.setBrush(brush);
    switch (g.kind) {
    case TShapeGeometry::Rectangle:
        painter.drawRect(strokeRect(g.rect));
        break;
    case TShapeGeometry::RoundRect:
        painter.drawRoundedRect(strokeRect(g.rect), g.corner / 2.0, g.corner / 2.0);
        break;
    case TShapeGeometry::Ellipse:
        painter.drawEllipse(strokeRect(g.rect));
        break;
    case TShapeGeometry::Polygon:
        painter.drawPolygon(g.polygon);
        // GDI's outline covers every vertex, Qt's leaves out the far end of some edges.
        painter.drawPoints(g.polygon);
        break;
    }
}

// TLabelEx

TLabelEx::TLabelEx(TScrollBoxEx* host) : m_host(host)
{
    if (m_host)
        m_host->RegisterTarget(this);
}

TLabelEx::~TLabelEx()
{
    if (m_host)
        m_host->UnregisterTarget(this);
}

TScrollBoxEx* TLabelEx::Host() const
{
    return m_host.data();
}

void TLabelEx::SetX(int value)
{
    if (value == m_x)
        return;
    m_x = value;
    changed();
}

void TLabelEx::SetY(int value)
{
    if (value == m_y)
        return;
    m_y = value;
    changed();
}

void TLabelEx::SetVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    changed();
}

void TLabelEx::SetCaption(const QString& value)
{
    if (value == m_caption)
        return;
    m_caption = value;
    // Marks the measured width as stale; TextWidth measures again when next asked.
    m_width = -1;
    m_drawnDirty = true;
    changed();
}

void TLabelEx::SetRoom(int maxWidth, Qt::TextElideMode mode)
{
    // Every negative width means no limit; folding them into -1 makes them compare equal, so
    // switching between them posts no redraw.
    if (maxWidth < 0)
        maxWidth = -1;
    if (maxWidth == m_room && mode == m_elide)
        return;
    m_room = maxWidth;
    m_elide = mode;
    m_drawnDirty = true;
    changed();
}

// Returns a reference to a member, so a later caption change or rebuild alters what the caller
// holds.
const QString& TLabelEx::DrawnCaption() const
{
    if (m_room < 0 || !m_host)
        return m_caption;
    if (m_drawnDirty || m_widthStamp != m_host->FontStamp()) {
        const QFontMetrics& metrics = m_host->FontMetrics();
        if (TextWidth() <= m_room) {
            m_drawn = m_caption;
        } else {
            m_drawn = metrics.elidedText(m_caption, m_elide, m_room);
            // An ellipsis alone says nothing.
            if (m_drawn.size() <= 1)
                m_drawn.clear();
        }
        m_drawnDirty = false;
    }
    return m_drawn;
}

int TLabelEx::DrawnWidth() const
{
    if (m_room < 0 || !m_host)
        return TextWidth();
    // Measures the shortened text on each call; only the full caption's width is cached.
    return m_host->FontMetrics().horizontalAdvance(DrawnCaption());
}

void TLabelEx::changed()
{
    if (m_host)
        platform::postMessage(m_host, WM_REDRAWLABEL, 0, reinterpret_cast<qintptr>(this));
}

int TLabelEx::TextWidth() const
{
    if (!m_host)
        return 0;
    const QFontMetrics& metrics = m_host->FontMetrics();
    // The width is stale after a caption change (-1) or when the host's font stamp has moved on.
    if (m_width < 0 || m_widthStamp != m_host->FontStamp()) {
        m_width = metrics.horizontalAdvance(m_caption);
        m_widthStamp = m_host->FontStamp();
    }
    return m_width;
}

int TLabelEx::TextHeight() const
{
    return m_host ? m_host->FontMetrics().height() : 0;
}

// TFigureStyle

TColor TFigureStyle::StatusColor(int status) const
{
    // A code out of range takes the colour of status 0, whereas StatusPicture answers it with a
    // null image.
    return colors[status >= 0 && status < kAgentStatusCount ? status : 0];
}

const QImage& TFigureStyle::StatusPicture(int status) const
{
    static const QImage none;
    return status >= 0 && status < kAgentStatusCount ? pictures[status] : none;
}

// THintWindow

THintWindow::THintWindow(QWidget* owner) : QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("hintWindow"));
    // Without this the Window colour set by SetColor would not be painted behind the text.
    setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    setMargin(2);
    SetColor(QToolTip::palette().color(QPalette::ToolTipBase));
    resize(0, 0);
}

void THintWindow::SetColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void THintWindow::ActivateHint(const QRect& screenRect, const QString& text)
{
    setText(text);
    // A tool-tip window is top-level, so the rectangle is in screen coordinates; it is placed
    // before being shown to avoid a flash at the old spot.
    setGeometry(screenRect);
    show();
    raise();
}

void THintWindow::HideHint()
{
    hide();
    resize(0, 0);
}
