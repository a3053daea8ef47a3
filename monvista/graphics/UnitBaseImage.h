#pragma once
// Agent figures: one seat of an office map, filled in the colour of its agent's status, with a
// caption beside it and a hint with the agent's details. The map surface draws them.

#include "monvista/graphics/UnitTShapeEx.h"

#include "host/orvclient/Unttypdef.h"
#include "monvista/config/UnitConfigFile.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace platform {
class ClientDataSet;
}

enum TLabelStyle : quint8
{
    lsNone,
    lsWorkNo,
    lsName,
    lsWorkNoAndName,
    lsIPAddress,
    lsShortIP,
    lsDescription
};

class TAgentGraph : public TShapeGraph
{
public:
    using TNotifyEvent = std::function<void(TAgentGraph* sender)>;

    // host: the map surface the figure lies on; it becomes the figure's parent.
    explicit TAgentGraph(TScrollBoxEx* host);
    ~TAgentGraph() override;

    const AF_Seat& Seat() const { return m_seat; }
    // Throws std::logic_error when the figure has no parent.
    void SetSeat(const AF_Seat& seat);
    const TAgentStatusRec& Status() const { return m_status; }
    void SetStatus(const TAgentStatusRec& status);

    bool ShowNotLogin() const { return m_showNotLogin; }
    void SetShowNotLogin(bool value) { m_showNotLogin = value; }
    bool Flash() const { return m_flash; }
    void SetFlash(bool value);
    bool Selected() const { return m_selected; }
    void SetSelected(bool value);
    quint8 LabelPosition() const { return m_labelPosition; }
    void SetLabelPosition(quint8 value);
    TLabelStyle LabelStyle() const { return m_labelStyle; }
    void SetLabelStyle(TLabelStyle value);
    TLabelEx* ALabel() const { return m_label.get(); }
    TScrollBoxEx* parent() const { return m_parent; }
    QString RoleID;
    QString RoleName;
    bool IsEditMode = false;
    void SetHintW(THintWindow* value) { m_hintW = value; }
    bool showHint() const { return m_showHint; }
    void SetShowHint(bool value);
    TShapeExType Shape = stRectangleEx;
    TDisType DisType = dtDraw;
    const QString& hintStr() const;
    platform::ClientDataSet* cdsStaffClass = nullptr; // not owned
    bool visible() const { return m_visible; }
    void SetVisible(bool value);
    QMenu* PopupMenu = nullptr; // not owned
    TNotifyEvent OnPopup;
    QColor HintColor;
    // The fill colour last used: the status colour, or kFlashColor while flashing.
    TColor CurrentColor = 0;
    TNotifyEvent OnSelect;

    virtual void PlaceLabel();
    virtual void UpdateLabel();
    virtual void UpdateHint();

    // Where the caption goes for a label position (1 below, 2 left, 3 right; 3 in edit mode).
    QRect LabelRect(int position) const;
    // The caption text of the current style, record and seat.
    QString LabelText() const;

protected:
    void WndProc(TMessage& message) override;
    void BoundsChanged() override;
    void WMTimer(TMessage& message);
    void WMContextMenu(TMessage& message);

private:
    // What a redraw of the figure shows that can change with a record or a public field.
    struct DrawnState
    {
        quint16 status = 0;
        TShapeExType shape = stRectangleEx;
        TDisType disType = dtDraw;
        bool operator==(const DrawnState&) const = default;
    };
    // What the caption text is made of; the name and seat by their change counters.
    struct LabelKey
    {
        TLabelStyle style = lsNone;
        bool editMode = false;
        quint16 workNo = 0;
        quint64 nameStamp = 0;
        quint64 seatStamp = 0;
        bool operator==(const LabelKey&) const = default;
    };

    DrawnState drawnState() const;
    bool sameDrawing() const;
    void redraw();
    void updateLabelVisible();
    QString workGroupName() const;
    QString buildHint() const;

    AF_Seat m_seat;
    bool m_showNotLogin = false;
    bool m_flash = false;
    TAgentStatusRec m_status;
    bool m_selected = false;
    quint8 m_labelPosition = 0;
    TLabelStyle m_labelStyle = lsNone;
    std::unique_ptr<TLabelEx> m_label;
    QPointer<TScrollBoxEx> m_parent;
    QPointer<THintWindow> m_hintW;
    bool m_showHint = false;
    QString m_name;      // decoded from the record once
    QString m_shortName; // as captions show it
    quint64 m_nameStamp = 0;
    quint64 m_seatStamp = 0;
    std::optional<LabelKey> m_labelKey;
    QString m_labelText;
    std::optional<DrawnState> m_requested; // as of the last redraw message
    mutable QString m_hintStr;
    mutable bool m_hintDirty = true;
    bool m_visible = false;
};

// The figure the office map creates; its properties are those of TAgentGraph.
class TAgentImage final : public TAgentGraph
{
public:
    using TAgentGraph::TAgentGraph;
};
