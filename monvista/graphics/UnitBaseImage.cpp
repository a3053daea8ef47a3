#include "monvista/graphics/UnitBaseImage.h"

#include "monvista/status/Misc.h"
#include "platform/core/Ansi.h"
#include "platform/core/DataPacket.h"
#include "platform/widgets/WindowMessage.h"

#include <QMenu>
#include <QToolTip>

#include <cstring>
#include <stdexcept>

namespace {

constexpr int kHiddenPos = -1000;
constexpr int kLabelGap = 2;
constexpr qsizetype kNameMaxBytes = 8;
constexpr qsizetype kNameShortBytes = 4;
const QSize kHintSize(200, 100);
const QString kCrLf = QStringLiteral("\r\n");

bool sameSeat(const AF_Seat& a, const AF_Seat& b)
{
    return a.OfficeID == b.OfficeID && a.IP == b.IP && a.Description == b.Description && a.PosX == b.PosX &&
           a.PosY == b.PosY && a.Reserved1 == b.Reserved1 && a.Reserved2 == b.Reserved2;
}

// The name field of the agent status record (offset 6, 23 bytes).
bool sameNameField(const TAgentStatusRec& a, const TAgentStatusRec& b)
{
    constexpr std::size_t kOffset = 6;
    constexpr std::size_t kSize = 23;
    return std::memcmp(a.data() + kOffset, b.data() + kOffset, kSize) == 0;
}

} // namespace

TAgentGraph::TAgentGraph(TScrollBoxEx* host)
    : HintColor(QToolTip::palette().color(QPalette::ToolTipBase)), m_label(std::make_unique<TLabelEx>(host)),
      m_parent(host)
{
    SetWidth(16);
    SetHeight(16);
    m_label->SetX(kHiddenPos);
    m_label->SetY(kHiddenPos);
    m_label->SetColor(Qt::white);
    if (m_parent)
        m_parent->RegisterTarget(static_cast<TAgentGraph*>(this));
}

TAgentGraph::~TAgentGraph()
{
    if (m_parent)
        m_parent->UnregisterTarget(static_cast<TAgentGraph*>(this));
}

void TAgentGraph::SetSeat(const AF_Seat& seat)
{
    if (sameSeat(seat, m_seat))
        return;
    if (!m_parent)
        throw std::logic_error("TAgentGraph::SetSeat: the figure has no parent");
    m_seat = seat;
    ++m_seatStamp;
    // The surface never scrolls itself (the office map's outer box does), so client and map
    // coordinates agree.
    SetLeft(seat.PosX);
    SetTop(seat.PosY);
    SetWidth(m_parent->Style().agentFigureSize);
    SetHeight(m_parent->Style().agentFigureSize);
    UpdateLabel();
}

void TAgentGraph::SetStatus(const TAgentStatusRec& status)
{
    if (status == m_status)
        return;
    // Most records differ only in their counters and seconds: the name is decoded again only
    // when its bytes changed, and the figure is redrawn only when what it shows changed.
    const bool nameChanged = !sameNameField(status, m_status);
    m_status = status;
    if (nameChanged) {
        ++m_nameStamp;
        m_name = m_status.name();
        m_shortName = platform::Ansi::byteLength(m_name) > kNameMaxBytes
                          ? platform::Ansi::leftBytes(m_name, kNameShortBytes) + QStringLiteral("...")
                          : m_name;
    }
    // A flashing figure may show the flash colour: going back to the status colour is a change.
    const TColor shown = CurrentColor;
    if (m_parent)
        CurrentColor = m_parent->Style().StatusColor(m_status.status());
    UpdateHint();
    if (CurrentColor != shown || !sameDrawing())
        redraw();
}

void TAgentGraph::SetFlash(bool value)
{
    if (value == m_flash)
        return;
    m_flash = value;
    redraw();
}

void TAgentGraph::SetSelected(bool value)
{
    if (value == m_selected)
        return;
    m_selected = value;
    if (OnSelect)
        OnSelect(this);
    redraw();
}

void TAgentGraph::SetLabelPosition(quint8 value)
{
    if (value == m_labelPosition)
        return;
    m_labelPosition = value;
    PlaceLabel();
    UpdateLabel();
    redraw();
}

void TAgentGraph::SetLabelStyle(TLabelStyle value)
{
    if (value == m_labelStyle)
        return;
    m_labelStyle = value;
    UpdateLabel();
    updateLabelVisible();
}

void TAgentGraph::SetVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    if (value) {
        PlaceLabel();
        UpdateLabel();
    }
    updateLabelVisible();
}

void TAgentGraph::updateLabelVisible()
{
    m_label->SetVisible(m_labelStyle != lsNone && m_visible);
}

// Of the record, the surface draws only the status code (colour, picture, visibility); the
// shape and display type are public fields that can change without a message.
TAgentGraph::DrawnState TAgentGraph::drawnState() const
{
    return {m_status.status(), Shape, DisType};
}

bool TAgentGraph::sameDrawing() const
{
    return m_requested && *m_requested == drawnState();
}

void TAgentGraph::redraw()
{
    m_requested = drawnState();
    if (m_parent)
        platform::postMessage(m_parent, WM_REDRAWFIGURE, 0,
                              reinterpret_cast<qintptr>(static_cast<TAgentGraph*>(this)));
}

QRect TAgentGraph::LabelRect(int position) const
{
    const int w = m_label->TextWidth();
    const int h = m_label->TextHeight();
    const QRect b = BoundsRect();
    if (IsEditMode)
        position = 3;
    const int middle = Top() + (Height() - h) / 2;
    switch (position) {
    case 1:
        return QRect(Left() + (Width() - w) / 2, Top() + Height() + kLabelGap, w, h);
    case 2:
        return QRect(Left() - kLabelGap - w, middle, w, h);
    default:
        return QRect(b.left() + Width() + kLabelGap, middle, w, h);
    }
}

void TAgentGraph::PlaceLabel()
{
    const QRect r = LabelRect(m_labelPosition);
    m_label->SetX(r.left());
    m_label->SetY(r.top());
}

QString TAgentGraph::LabelText() const
{
    // Names longer than 8 bytes were cut to their first 4 bytes when the record came in.
    const QString& name = m_shortName;
    switch (m_labelStyle) {
    case lsIPAddress:
        return IPToStr(m_seat.IP);
    case lsShortIP:
        return IPToShortStr(m_seat.IP);
    case lsDescription:
        return m_seat.Description;
    case lsWorkNo:
        return IsEditMode ? QString() : QString::number(m_status.workNo());
    case lsName:
        return IsEditMode ? QString() : name;
    case lsWorkNoAndName:
        return IsEditMode ? QString() : name + u'[' + QString::number(m_status.workNo()) + u']';
    case lsNone:
        break;
    }
    return {};
}

void TAgentGraph::UpdateLabel()
{
    // The caption is made anew only when something it is made of changed.
    const LabelKey key{m_labelStyle, IsEditMode, m_status.workNo(), m_nameStamp, m_seatStamp};
    if (!m_labelKey || !(*m_labelKey == key)) {
        m_labelText = LabelText();
        m_labelKey = key;
    }
    const QString& text = m_labelText;
    if (text == m_label->Caption())
        return;
    m_label->SetCaption(text);
    // Centred and left-hand captions depend on the text's width.
    if (m_visible && !IsEditMode && (m_labelPosition == 1 || m_labelPosition == 2))
        PlaceLabel();
}

QString TAgentGraph::workGroupName() const
{
    if (!cdsStaffClass || !cdsStaffClass->active())
        return {};
    const platform::DataPacket& data = cdsStaffClass->data();
    const int idField = data.fieldIndex(QStringLiteral("ID"));
    const int nameField = data.fieldIndex(QStringLiteral("Name"));
    if (idField < 0 || nameField < 0)
        return {};
    const QString id = QString::number(m_status.workGroupId());
    for (const QVariantList& row : data.rows) {
        if (idField < row.size() && row.at(idField).toString() == id)
            return nameField < row.size() ? row.at(nameField).toString() : QString();
    }
    return {};
}

// The hint is rebuilt whenever the figure is drawn; the text itself is made when it is read, so
// a map pass does not build thousands of hints nobody looks at.
void TAgentGraph::UpdateHint()
{
    m_hintDirty = true;
    UpdateLabel();
}

const QString& TAgentGraph::hintStr() const
{
    if (m_hintDirty) {
        m_hintStr = buildHint();
        m_hintDirty = false;
    }
    return m_hintStr;
}

QString TAgentGraph::buildHint() const
{
    QString hint;
    if (!IsEditMode) {
        const bool signedIn = m_status.status() != 0;
        const QString unknown = QStringLiteral("未知");
        hint = QStringLiteral("工号：") + (signedIn ? QString::number(m_status.workNo()) : unknown) + kCrLf +
               QStringLiteral("姓名：") + (signedIn ? m_name : unknown) + kCrLf +
               QStringLiteral("状态时长：") + QString::number(m_status.statusSeconds()) +
               QStringLiteral(" 秒") + kCrLf + QStringLiteral("所属班组：") + workGroupName() + kCrLf;
    }
    return hint + QStringLiteral("地址：") + IPToStr(m_seat.IP) + kCrLf + QStringLiteral("描述：") +
           m_seat.Description;
}

void TAgentGraph::SetShowHint(bool value)
{
    if (value == m_showHint)
        return;
    m_showHint = value;
    if (value && m_hintW && m_parent) {
        const QPoint corner = m_parent->mapToGlobal(QPoint(Left(), Top() + Height()));
        UpdateHint();
        m_hintW->SetColor(HintColor);
        m_hintW->ActivateHint(QRect(corner, kHintSize), hintStr());
    } else if (m_hintW) {
        m_hintW->HideHint();
    }
}

void TAgentGraph::BoundsChanged()
{
    if (m_parent)
        m_parent->FigureBoundsChanged();
}

void TAgentGraph::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_TIMER:
        WMTimer(message);
        break;
    case WM_CONTEXTMENU:
        WMContextMenu(message);
        break;
    default:
        TShapeGraph::WndProc(message);
    }
}

void TAgentGraph::WMTimer(TMessage&)
{
    if (m_visible && m_flash && m_parent)
        platform::postMessage(m_parent, WM_REDRAWFIGURE, 1,
                              reinterpret_cast<qintptr>(static_cast<TAgentGraph*>(this)));
}

void TAgentGraph::WMContextMenu(TMessage& message)
{
    if (!PopupMenu)
        return;
    if (m_hintW)
        m_hintW->HideHint();
    // The supervisor operations read their target agent from the menu's tag.
    PopupMenu->setProperty("Tag", int(m_status.workNo()));
    PopupMenu->popup(ParamToPoint(message.LParam));
    message.Result = 1;
    if (OnPopup)
        OnPopup(this);
}
