#pragma once
// Shape drawing, figure captions and the office map surface. Figures are not widgets: the surface
// draws them all on one back buffer, hit-tests them and routes messages to them by address.

#include "monvista/config/UnitConfigFile.h"
#include "monvista/graphics/FloorPlanLoader.h"
#include "monvista/graphics/PackedPicture.h"
#include "monvista/status/Misc.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QSet>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QPainter;
class QTimer;
class TAgentGraph;
class TAgentImage;
class TLabelEx;
class TScrollBoxEx;

enum TShapeExType : quint8
{
    stRectangleEx,
    stSquareEx,
    stRoundRectEx,
    stRoundSquareEx,
    stEllipseEx,
    stCircleEx,
    stTriangleEx
};

enum TDisType : quint8
{
    dtDraw,
    dtBitmap
};

// Messages of the map surface and its figures.
inline constexpr int WM_CONTEXTMENU = 0x007B;
inline constexpr int WM_TIMER = 0x0113;
inline constexpr int WM_REDRAWFIGURE = 1024 + 1000; // wParam: flash step flag, lParam: the figure
inline constexpr int WM_REDRAWLABEL = 1024 + 1001;  // lParam: the caption

// The fill colour a flashing figure alternates with its status colour.
inline constexpr TColor kFlashColor = 0x00E8F8F8;

// Screen points travel in a message parameter as two signed 16-bit halves, x low.
qintptr PointToParam(QPoint p);
QPoint ParamToPoint(qintptr param);

QColor ToQColor(TColor color);

struct TMessage
{
    int Msg = 0;
    qintptr WParam = 0;
    qintptr LParam = 0;
    qintptr Result = 0;
};

// A window-less shape with bounds and its own message dispatch.
class TShapeGraph
{
public:
    using TWndMethod = std::function<void(TMessage&)>;
    using TBoundsEvent = std::function<void(TShapeGraph* sender)>;

    TShapeGraph();
    virtual ~TShapeGraph() = default;
    TShapeGraph(const TShapeGraph&) = delete;
    TShapeGraph& operator=(const TShapeGraph&) = delete;

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    // Left, Top, Left + Width, Top + Height (right and bottom exclusive).
    QRect BoundsRect() const { return m_bounds; }

    TBoundsEvent OnBoundsChange;
    // Handler of Perform; the object's own WndProc until replaced.
    TWndMethod WindowProc;

    qintptr Perform(int msg, qintptr wParam, qintptr lParam);

protected:
    virtual void WndProc(TMessage& message);
    // Called after every change of the bounds, before OnBoundsChange.
    virtual void BoundsChanged() {}

private:
    void boundsChanged();

    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    QRect m_bounds;
};

// What the shape algorithm produces for one box: a rectangle, a rounded rectangle with its corner
// ellipse, an ellipse in the rectangle, or a closed triangle.
struct TShapeGeometry
{
    enum Kind
    {
        Rectangle,
        RoundRect,
        Ellipse,
        Polygon
    };
    Kind kind = Rectangle;
    QRect rect;       // GDI style: right and bottom exclusive
    int corner = 0;   // corner ellipse width and height of a rounded rectangle
    QPolygon polygon; // the triangle, closed (first point repeated)
};

TShapeGeometry ShapeGeometry(const QRect& bounds, TShapeExType shape, int penWidth);
// Draws a shape the way the map has always drawn it: outline with the pen, inside with the brush.
void DrawShapeEx(QPainter& painter, const QRect& bounds, TShapeExType shape, int penWidth, const QColor& pen,
                 const QColor& brush);

// How the statuses are shown: a colour and a picture per status code, and the figure size. The
// office map fills it from the configuration store.
struct TFigureStyle
{
    std::array<TColor, kAgentStatusCount> colors = kDefaultStatusColors;
    std::array<QImage, kAgentStatusCount> pictures;
    int agentFigureSize = 16;

    // A code outside 0..10 (a host value) is shown as not signed in rather than failing in paint.
    TColor StatusColor(int status) const;
    const QImage& StatusPicture(int status) const;
};

// The hint window of the map: a tooltip-style window that is hidden by shrinking it to nothing.
class THintWindow final : public QLabel
{
    Q_OBJECT

public:
    explicit THintWindow(QWidget* owner);
    void SetColor(const QColor& color);
    void ActivateHint(const QRect& screenRect, const QString& text);
    void HideHint();
};

// The office map surface: background picture, figures and captions painted in one pass on a back
// buffer; single figures and captions are redrawn through messages 2024 and 2025 without a full
// pass. It has no scroll bars of its own: an outer scroll box of the office map scrolls it.
class TScrollBoxEx final : public QWidget
{
    Q_OBJECT
    // Readable by name, for a host that measures when the floor plan is first on screen.
    Q_PROPERTY(bool MapLoading READ MapLoading)

public:
    using TFigureList = QList<TAgentImage*>;

    explicit TScrollBoxEx(QWidget* parent = nullptr);
    ~TScrollBoxEx() override;

    // The picture is decoded (a JPEG converted beside itself first) on a worker thread; until it is
    // in, the map shows without it. MapLoaded follows once it is.
    void LoadMap(const QString& fileName);
    const QString& MapFile() const { return m_mapFile; }
    // Null while the map is parked (see Park) as well as before its picture is in.
    const QImage& MapBitmap() const { return m_map; }
    // The picture is in, in either form.
    bool HasMap() const { return !m_map.isNull() || !m_packedMap.isEmpty(); }
    bool MapLoading() const { return m_loader != nullptr; }
    // A closed map gives its picture and back buffer back; the next LoadMap reads the picture again.
    void ReleaseMemory();
    // A map another one covers drops its back buffer and sprites, and keeps its picture packed.
    // The next full pass, which showing it again brings, restores them.
    void Park();
    bool Parked() const { return m_parked; }

    // The list stays the caller's (not owned, not copied).
    void SetFigures(const TFigureList* list);
    const TFigureList* Figures() const { return m_figures; }
    void SetDisplayBitmap(bool value);
    bool DisplayBitmap() const { return m_displayBitmap; }
    void SetAlarm(bool value);
    bool AlarmOn() const { return m_alarmOn; }
    void SelectFigure(TAgentGraph* figure);
    TAgentImage* FigureAt(QPoint point) const;

    void SetStyle(const TFigureStyle& style);
    const TFigureStyle& Style() const { return m_style; }
    // The surface's own menu, shown for a right-click that no signed-in figure takes; without it
    // the request goes on to the parent widget.
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    QMenu* PopupMenu() const { return m_popupMenu; }
    THintWindow* HintWindow() const { return m_hintWindow; }
    QTimer* AlarmTimer() const { return m_alarmTimer; }
    // Metrics of the surface's current font, made once per font rather than once per caption.
    const QFontMetrics& FontMetrics() const;
    // Changes whenever FontMetrics() had to be made anew, so measurements can be kept until then.
    quint64 FontStamp() const { return m_fontStamp; }

    // One full pass into the back buffer (the extent, the background, every figure and caption).
    void PaintMap();
    const QImage& Buffer() const { return m_buffer; }
    int FullPassCount() const { return m_fullPasses; }
    // The flash rhythm: every flashing visible figure gets the timer message.
    void AlarmTimerTimer();

    // Figures and captions announce themselves so that a message posted to a freed one is dropped.
    void RegisterTarget(const void* target);
    void UnregisterTarget(const void* target);
    // A figure moved or changed size: the redraw index is rebuilt before it is used next.
    void FigureBoundsChanged() { m_boundsStale = true; }

Q_SIGNALS:
    void MapLoaded();

private Q_SLOTS:
    // The loader's queued call: its picture is ready.
    void floorPlanReady();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // What the last pass drew of each figure's caption, by list index.
    struct DrawnCaption
    {
        const TLabelEx* label = nullptr;
        QRect rect;
        QString text;
        QImage sprite;
    };

    void WMRedrawFigure(bool flashStep, TAgentGraph* figure);
    void WMRedrawLabel(TLabelEx* label);
    void startMapLoad(const QString& jpegPath, const QString& path);
    void cancelMapLoad();
    void dropUnpackedMap();
    void unpark();
    QImage backgroundImage() const;
    QSize extent() const;
    void fillBackground(QPainter& painter, const QRect& area) const;
    void drawFigure(QPainter& painter, TAgentGraph* figure, bool flashStep);
    void drawShapeFigure(QPainter& painter, TAgentGraph* figure, bool flashStep);
    void drawPictureFigure(QPainter& painter, TAgentGraph* figure);
    const QImage& shapeSprite(TShapeExType shape, QSize size, TColor color);
    void drawSelection(QPainter& painter, TAgentGraph* figure);
    void drawCaption(QPainter& painter, qsizetype index, const TLabelEx* label);
    void repaintArea(const QRect& area, TAgentGraph* flashTarget);
    bool passCurrent() const;
    void rebuildFigureAreas();
    void updateHints(QPoint point);

    const TFigureList* m_figures = nullptr;
    QString m_mapFile;
    std::unique_ptr<FloorPlanLoader> m_loader; // the picture being decoded
    QImage m_map;
    PackedPicture m_packedMap; // the picture packed, for when the map is parked
    bool m_parked = false;
    QImage m_background;
    QImage m_buffer;
    QRegion m_partial; // buffer areas redrawn by messages, still to be shown
    THintWindow* m_hintWindow;
    QTimer* m_alarmTimer;
    QMenu* m_popupMenu = nullptr;
    TFigureStyle m_style;
    bool m_displayBitmap = false;
    bool m_alarmOn = false;
    bool m_paintSuppressed = false;
    TAgentGraph* m_hovered = nullptr;
    int m_penWidth = 1;
    TColor m_brushColor = clWhite;
    int m_fullPasses = 0;
    QSet<const void*> m_targets;
    std::vector<DrawnCaption> m_drawn;
    std::vector<QRect> m_figureAreas; // each figure's box and one pixel round it, by list index
    bool m_boundsStale = true;
    QHash<const TLabelEx*, qsizetype> m_labelIndex;
    QHash<quint64, QImage> m_sprites;
    int m_lineHeight = 0;
    mutable QFont m_metricsFont;
    mutable std::optional<QFontMetrics> m_metrics;
    mutable quint64 m_fontStamp = 0;
};

// The caption of a figure, drawn by its host surface.
class TLabelEx final
{
public:
    explicit TLabelEx(TScrollBoxEx* host);
    ~TLabelEx();
    TLabelEx(const TLabelEx&) = delete;
    TLabelEx& operator=(const TLabelEx&) = delete;

    int X() const { return m_x; }
    int Y() const { return m_y; }
    bool Visible() const { return m_visible; }
    const QString& Caption() const { return m_caption; }
    QColor Color() const { return m_color; }
    TScrollBoxEx* Host() const;
    void SetX(int value);
    void SetY(int value);
    void SetVisible(bool value);
    void SetCaption(const QString& value);
    void SetColor(const QColor& value) { m_color = value; }
    // The room the map leaves the caption: a caption wider than maxWidth is drawn shortened with
    // an ellipsis at the given side, and not at all when not even that fits; a negative maxWidth
    // draws it whole.
    void SetRoom(int maxWidth, Qt::TextElideMode mode);
    int Room() const { return m_room; }
    // The text as drawn: the caption, or the part of it that fits the room.
    const QString& DrawnCaption() const;
    int DrawnWidth() const;

    // Measured with the host's font; 0 without a host.
    int TextWidth() const;
    int TextHeight() const;

private:
    void changed();

    QPointer<TScrollBoxEx> m_host;
    int m_x = 0;
    int m_y = 0;
    bool m_visible = false;
    QColor m_color = Qt::white;
    QString m_caption;
    int m_room = -1;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    mutable QString m_drawn;
    mutable bool m_drawnDirty = true;
    // The caption's width, kept until the caption or the host's font changes.
    mutable int m_width = -1;
    mutable quint64 m_widthStamp = 0;
};
