// TScrollBoxEx: the map picture, the full paint pass and the redraw messages.

#include "monvista/graphics/UnitTShapeEx.h"

#include "monvista/graphics/UnitBaseImage.h"
#include "platform/core/MemoryRelease.h"
#include "platform/core/ProgramDir.h"
#include "platform/core/SaveFile.h"
#include "platform/widgets/WindowMessage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <mutex>

namespace {

constexpr int kAlarmInterval = 240;
constexpr int kExtentMargin = 20;
const QSize kDefaultExtent(1200, 1000);

// QRect::intersects, inlined for the redraw scan over every figure.
inline bool overlaps(const QRect& a, const QRect& b)
{
    return !a.isEmpty() && a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

// "name.ext" -> "name.BMP", keeping the name as written.
QString withBmpExtension(const QString& name)
{
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > slash ? name.left(dot) : name;
    return stem + QStringLiteral(".BMP");
}

QString upperExtension(const QString& name)
{
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > slash ? name.mid(dot).trimmed().toUpper() : QString();
}

// Decodes the JPEG and writes it beside itself as a bitmap. The old bitmap is replaced only once
// the new one is written, so a picture that cannot be decoded leaves the old one in place.
bool convertJpegToBmp(const QString& jpgPath, const QString& bmpPath)
{
    QImage jpeg;
    if (!QFileInfo(jpgPath).isFile() || !jpeg.load(jpgPath, "JPG"))
        return false;
    QImage picture(jpeg.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).drawImage(0, 0, jpeg);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "BMP"))
        return false;
    // Renamed over the old bitmap: there is never a moment without one.
    return platform::saveFileAtomically(bmpPath, bytes);
}

// On the loader's thread: the JPEG's conversion (one at a time, as maps may share a picture), the
// bitmap's decoding and its packing.
FloorPlan decodeFloorPlan(const QString& jpegPath, const QString& path)
{
    if (!jpegPath.isEmpty()) {
        static std::mutex conversions;
        const std::lock_guard lock(conversions);
        convertJpegToBmp(jpegPath, path);
    }
    QImage picture;
    if (QFileInfo(path).isFile()) // a pipe or device would never end loading
        picture.load(path);
    PackedPicture packed(picture);
    return FloorPlan{std::move(picture), std::move(packed)};
}

// A copy that shares no data with the text it was made from, for another thread.
QString ownCopy(const QString& text)
{
    return QString(text.constData(), text.size());
}

} // namespace

TScrollBoxEx::TScrollBoxEx(QWidget* parent)
    : QWidget(parent), m_hintWindow(new THintWindow(this)), m_alarmTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("MapHost"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_alarmTimer->setInterval(kAlarmInterval);
    connect(m_alarmTimer, &QTimer::timeout, this, &TScrollBoxEx::AlarmTimerTimer);
}

TScrollBoxEx::~TScrollBoxEx()
{
    m_alarmTimer->stop();
}

const QFontMetrics& TScrollBoxEx::FontMetrics() const
{
    // Fonts that share their data compare at once; a new font is compared field by field.
    if (!m_metrics || !(m_metricsFont == font())) {
        m_metricsFont = font();
        m_metrics.emplace(m_metricsFont);
        ++m_fontStamp;
    }
    return *m_metrics;
}

void TScrollBoxEx::RegisterTarget(const void* target)
{
    m_targets.insert(target);
}

void TScrollBoxEx::UnregisterTarget(const void* target)
{
    m_targets.remove(target);
    const auto label = m_labelIndex.constFind(static_cast<const TLabelEx*>(target));
    if (label != m_labelIndex.cend()) {
        m_drawn[size_t(*label)].label = nullptr;
        m_labelIndex.erase(label);
    }
    if (m_hovered == target)
        m_hovered = nullptr;
}

void TScrollBoxEx::LoadMap(const QString& fileName)
{
    if (fileName == m_mapFile)
        return;
    m_mapFile = fileName;
    QString jpegPath;
    const QString ext = upperExtension(fileName);
    if (ext != QLatin1String(".BMP")) {
        if (ext == QLatin1String(".JPG")) {
            jpegPath = platform::resolvePath(fileName);
            m_mapFile = withBmpExtension(fileName);
        } else {
            m_mapFile.clear();
        }
    }
    cancelMapLoad();
    m_map = QImage();
    m_packedMap = PackedPicture();
    if (!m_mapFile.isEmpty())
        startMapLoad(jpegPath, platform::resolvePath(m_mapFile));
    update();
}

void TScrollBoxEx::startMapLoad(const QString& jpegPath, const QString& path)
{
    m_loader = std::make_unique<FloorPlanLoader>(
        this, [jpeg = ownCopy(jpegPath), plan = ownCopy(path)] { return decodeFloorPlan(jpeg, plan); });
}

// A decoding no longer wanted finishes on its own; its picture is dropped.
void TScrollBoxEx::cancelMapLoad()
{
    m_loader.reset();
}

void TScrollBoxEx::floorPlanReady()
{
    // A call from a loader dropped meanwhile finds the new one still at work, or nothing.
    std::optional<FloorPlan> plan = m_loader ? m_loader->take() : std::nullopt;
    if (!plan)
        return;
    m_loader.reset();
    m_map = std::move(plan->picture);
    m_packedMap = std::move(plan->packed);
    if (m_parked)
        dropUnpackedMap();
    update();
    Q_EMIT MapLoaded();
}

void TScrollBoxEx::ReleaseMemory()
{
    cancelMapLoad();
    m_mapFile.clear();
    m_map = QImage();
    m_packedMap = PackedPicture();
    m_parked = false;
    m_background = QImage();
    m_buffer = QImage();
    m_partial = QRegion();
    m_sprites.clear();
    std::vector<DrawnCaption>().swap(m_drawn);
    m_labelIndex.clear();
    platform::releaseFreedMemorySoon();
}

void TScrollBoxEx::Park()
{
    if (m_parked)
        return;
    m_parked = true;
    m_background = QImage();
    m_buffer = QImage();
    m_partial = QRegion();
    m_sprites.clear();
    std::vector<DrawnCaption>().swap(m_drawn);
    m_labelIndex.clear();
    dropUnpackedMap();
    platform::releaseFreedMemorySoon();
}

// The picture never changes once in, so its packed form stays valid and need not be made again.
void TScrollBoxEx::dropUnpackedMap()
{
    if (!m_packedMap.isEmpty())
        m_map = QImage();
}

void TScrollBoxEx::unpark()
{
    if (!m_parked)
        return;
    m_parked = false;
    if (m_map.isNull() && !m_packedMap.isEmpty())
        m_map = m_packedMap.unpack();
}

void TScrollBoxEx::SetFigures(const TFigureList* list)
{
    if (list == m_figures)
        return;
    m_figures = list;
    m_hovered = nullptr;
    update();
}

void TScrollBoxEx::SetDisplayBitmap(bool value)
{
    if (value == m_displayBitmap)
        return;
    m_displayBitmap = value;
    if (m_figures) {
        for (TAgentImage* f : *m_figures)
            if (f)
                f->DisType = value ? dtBitmap : dtDraw;
    }
    update();
}

void TScrollBoxEx::SetAlarm(bool value)
{
    if (value == m_alarmOn)
        return;
    m_alarmOn = value;
    if (value)
        m_alarmTimer->start();
    else
        m_alarmTimer->stop();
}

void TScrollBoxEx::SetStyle(const TFigureStyle& style)
{
    m_style = style;
    update();
}

void TScrollBoxEx::SelectFigure(TAgentGraph* figure)
{
    if (m_figures) {
        for (TAgentImage* f : *m_figures) {
            if (!f)
                break;
            f->SetSelected(false);
        }
    }
    if (!figure)
        return;
    if (figure->visible() && !m_buffer.isNull()) {
        QPainter painter(&m_buffer);
        drawSelection(painter, figure);
        m_partial += figure->BoundsRect();
        update(figure->BoundsRect());
    }
    figure->SetSelected(true);
}

TAgentImage* TScrollBoxEx::FigureAt(QPoint point) const
{
    if (!m_figures)
        return nullptr;
    for (TAgentImage* f : *m_figures)
        if (f && f->BoundsRect().contains(point))
            return f;
    return nullptr;
}

// Painting

bool TScrollBoxEx::event(QEvent* e)
{
    if (e->type() == platform::WindowMessageEvent::eventType()) {
        const auto* m = static_cast<platform::WindowMessageEvent*>(e);
        if (m->message() == WM_REDRAWFIGURE) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the posted message carries the figure's address
            WMRedrawFigure(m->wParam() == 1, reinterpret_cast<TAgentGraph*>(m->lParam()));
            return true;
        }
        if (m->message() == WM_REDRAWLABEL) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the posted message carries the label's address
            WMRedrawLabel(reinterpret_cast<TLabelEx*>(m->lParam()));
            return true;
        }
    }
    return QWidget::event(e);
}

void TScrollBoxEx::paintEvent(QPaintEvent* e)
{
    // Areas that messages already redrew in the buffer are only copied; anything else (a first
    // paint, an uncovered or invalidated surface) gets a full pass.
    const bool onlyRedrawn =
        !m_buffer.isNull() && m_buffer.size() == size() && (e->region() - m_partial).isEmpty();
    if (!onlyRedrawn)
        PaintMap();
    m_partial = QRegion();
    QPainter painter(this);
    for (const QRect& r : e->region())
        painter.drawImage(r.topLeft(), m_buffer, r);
}

// Never decodes here: a picture still on its way, or one that could not be read, shows white.
QImage TScrollBoxEx::backgroundImage() const
{
    if (!m_map.isNull())
        return m_map;
    QImage white(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    white.fill(Qt::white);
    return white;
}

QSize TScrollBoxEx::extent() const
{
    QSize ext = parentWidget() ? parentWidget()->size() : kDefaultExtent;
    if (!m_figures)
        return ext;
    for (const TAgentImage* f : *m_figures) {
        if (!f)
            continue;
        const int right = f->Left() + f->Width();
        const int bottom = f->Top() + f->Height();
        if (right > ext.width())
            ext.setWidth(right + kExtentMargin);
        if (bottom > ext.height())
            ext.setHeight(bottom + kExtentMargin);
    }
    return ext;
}

void TScrollBoxEx::fillBackground(QPainter& painter, const QRect& area) const
{
    if (!m_background.rect().contains(area))
        painter.fillRect(area, palette().color(QPalette::Window));
    painter.drawImage(area.topLeft(), m_background, area);
}

void TScrollBoxEx::PaintMap()
{
    if (m_paintSuppressed)
        return;
    unpark();
    ++m_fullPasses;
    // The extent first, so that a map without a picture is white as far as the surface reaches.
    const QSize ext = extent();
    if (ext != size())
        resize(ext);
    m_background = backgroundImage();
    if (m_buffer.size() != size())
        m_buffer = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&m_buffer);
    fillBackground(painter, m_buffer.rect());
    m_lineHeight = FontMetrics().height();
    const qsizetype count = m_figures ? m_figures->size() : 0;
    m_drawn.resize(size_t(count));
    m_labelIndex.clear();
    rebuildFigureAreas();
    for (qsizetype i = 0; i < count; ++i) {
        TAgentImage* f = m_figures->at(i);
        m_drawn[size_t(i)].label = f ? f->ALabel() : nullptr;
        m_drawn[size_t(i)].rect = QRect();
        if (!f)
            continue;
        m_labelIndex.insert(f->ALabel(), i);
        if (f->Status().status() == 0 && !f->ShowNotLogin()) {
            f->SetVisible(false);
            continue;
        }
        f->SetVisible(true);
        drawFigure(painter, f, false);
        drawCaption(painter, i, f->ALabel());
    }
}

void TScrollBoxEx::drawFigure(QPainter& painter, TAgentGraph* figure, bool flashStep)
{
    if (flashStep || !m_displayBitmap)
        drawShapeFigure(painter, figure, flashStep);
    else
        drawPictureFigure(painter, figure);
}

void TScrollBoxEx::drawShapeFigure(QPainter& painter, TAgentGraph* figure, bool flashStep)
{
    const TColor statusColor = m_style.StatusColor(figure->Status().status());
    m_brushColor = statusColor;
    if (flashStep) {
        m_brushColor = figure->CurrentColor == kFlashColor ? statusColor : kFlashColor;
        figure->CurrentColor = m_brushColor;
    }
    const QRect bounds = figure->BoundsRect();
    painter.drawImage(bounds.topLeft() - QPoint(1, 1),
                      shapeSprite(figure->Shape, bounds.size(), m_brushColor));
    if (figure->Selected())
        drawSelection(painter, figure);
    figure->UpdateHint();
}

// A map carries thousands of figures in a handful of shapes, sizes and colours: each kind is drawn
// once onto a transparent sprite (one pixel of margin for the triangle's base) and then copied.
// The shape pixels are opaque, so a copy looks exactly like drawing the shape in place.
const QImage& TScrollBoxEx::shapeSprite(TShapeExType shape, QSize size, TColor color)
{
    const quint64 key = (quint64(shape) << 56) | (quint64(size.width() & 0xFFF) << 44) |
                        (quint64(size.height() & 0xFFF) << 32) | quint64(color & 0xFFFFFF);
    auto it = m_sprites.find(key);
    if (it == m_sprites.end()) {
        QImage sprite(size + QSize(3, 3), QImage::Format_ARGB32_Premultiplied);
        sprite.fill(Qt::transparent);
        QPainter p(&sprite);
        DrawShapeEx(p, QRect(QPoint(1, 1), size), shape, m_penWidth, Qt::black, ToQColor(color));
        it = m_sprites.insert(key, sprite);
    }
    return *it;
}

void TScrollBoxEx::drawPictureFigure(QPainter& painter, TAgentGraph* figure)
{
    const QImage& picture = m_style.StatusPicture(figure->Status().status());
    if (picture.isNull())
        return;
    const int size = ClampFigureSize(m_style.agentFigureSize);
    const QRect square(figure->Left(), figure->Top(), size, size);
    if (picture.size() == square.size())
        painter.drawImage(square.topLeft(), picture);
    else
        painter.drawImage(square, picture.scaled(square.size()));
    if (figure->Selected())
        drawSelection(painter, figure);
    figure->UpdateHint();
}

void TScrollBoxEx::drawSelection(QPainter& painter, TAgentGraph* figure)
{
    const QRect b = figure->BoundsRect();
    const int dx = b.width() / 4;
    const int dy = b.height() / 4;
    const QRect marker(QPoint(b.left() + dx, b.top() + dy), QPoint(b.right() - dx, b.bottom() - dy));
    const QColor contrast = ToQColor(ContrastColor(m_brushColor));
    if (figure->DisType == dtDraw)
        painter.fillRect(marker, contrast);
    else
        DrawShapeEx(painter, marker, figure->Shape, m_penWidth, Qt::black, contrast);
}

void TScrollBoxEx::drawCaption(QPainter& painter, qsizetype index, const TLabelEx* label)
{
    DrawnCaption& drawn = m_drawn[size_t(index)];
    drawn.rect = QRect();
    const QString& text = label->DrawnCaption();
    if (!label->Visible() || text.isEmpty())
        return;
    if (drawn.text != text || drawn.sprite.isNull()) {
        // Drawn once onto a transparent sprite: blending the sprite gives the same pixels as
        // drawing the text in place, at a fraction of the cost.
        drawn.text = text;
        drawn.sprite = QImage(QSize(std::max(1, FontMetrics().horizontalAdvance(drawn.text)), m_lineHeight),
                              QImage::Format_ARGB32_Premultiplied);
        drawn.sprite.fill(Qt::transparent);
        QPainter p(&drawn.sprite);
        p.setPen(Qt::black);
        p.setFont(font());
        p.drawText(QRect(QPoint(0, 0), drawn.sprite.size()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                   drawn.text);
    }
    drawn.rect = QRect(QPoint(label->X(), label->Y()), drawn.sprite.size());
    painter.drawImage(drawn.rect.topLeft(), drawn.sprite);
}

// Redraws one area of the buffer: the background there, then every visible figure and caption
// that reaches into it, in list order, as the full pass would. A caption waiting for its own
// message is drawn by that message.
void TScrollBoxEx::repaintArea(const QRect& area, TAgentGraph* flashTarget)
{
    if (m_boundsStale)
        rebuildFigureAreas();
    QPainter painter(&m_buffer);
    painter.setClipRect(area);
    fillBackground(painter, area);
    const qsizetype count = m_figures->size();
    for (qsizetype i = 0; i < count; ++i) {
        const bool figureThere = overlaps(m_figureAreas[size_t(i)], area);
        const bool captionThere = overlaps(m_drawn[size_t(i)].rect, area);
        if (!figureThere && !captionThere)
            continue;
        TAgentGraph* figure = m_figures->at(i);
        if (!figure || !figure->visible())
            continue;
        if (figureThere)
            drawFigure(painter, figure, figure == flashTarget);
        if (captionThere)
            drawCaption(painter, i, figure->ALabel());
    }
    m_partial += area;
    update(area);
}

void TScrollBoxEx::rebuildFigureAreas()
{
    const qsizetype count = m_figures ? m_figures->size() : 0;
    m_figureAreas.resize(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const TAgentImage* f = m_figures->at(i);
        m_figureAreas[size_t(i)] = f ? f->BoundsRect().adjusted(-1, -1, 1, 1) : QRect();
    }
    m_boundsStale = false;
}

// False when the list was changed since the last pass: a full pass is due and will draw it all.
bool TScrollBoxEx::passCurrent() const
{
    if (m_buffer.isNull() || !m_figures || size_t(m_figures->size()) != m_drawn.size())
        return false;
    return true;
}

void TScrollBoxEx::WMRedrawFigure(bool flashStep, TAgentGraph* figure)
{
    if (!m_targets.contains(figure) || !figure->visible())
        return;
    if (!passCurrent()) {
        update();
        return;
    }
    // One pixel round the box: the triangle's base reaches one pixel past it.
    repaintArea(figure->BoundsRect().adjusted(-1, -1, 1, 1) & m_buffer.rect(), flashStep ? figure : nullptr);
}

void TScrollBoxEx::WMRedrawLabel(TLabelEx* label)
{
    if (!m_targets.contains(label))
        return;
    const auto index = m_labelIndex.constFind(label);
    if (!passCurrent() || index == m_labelIndex.cend()) {
        update();
        return;
    }
    DrawnCaption& drawn = m_drawn[size_t(*index)];
    const bool shown = label->Visible() && !label->DrawnCaption().isEmpty();
    if (shown && !drawn.rect.isEmpty() && drawn.rect.topLeft() == QPoint(label->X(), label->Y()) &&
        drawn.text == label->DrawnCaption())
        return; // already on the map as it is
    QRect area = drawn.rect;
    if (shown)
        area |= QRect(label->X(), label->Y(), label->DrawnWidth(), m_lineHeight);
    area &= m_buffer.rect();
    if (area.isEmpty())
        return;
    // The caption is drawn anew inside the area even when its old place lay elsewhere.
    drawn.rect = area;
    repaintArea(area, nullptr);
}
