/*
 * Keeps one figure per configured seat of an office and fills it from the latest agent records,
 * matched by the seat's IP address. LoadOffice fits the figure list to the seats and ends in
 * RefreshOffice, which brings the role and IP lookups up to date, then the figures, then the label
 * places, and last the status list and charts. The figures live in m_agents, a list the map
 * surface also points to, and m_selectedAgent names one of them or is null. The setters store
 * their option before passing it to the figures, so that createFigure can give it to later ones.
 */
#include "monvista/officemap/UnitOfficeMap.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/status/Misc.h"
#include "monvista/status/UnitDataThread.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

#include <exception>
#include <functional>

namespace {

const QString kTraceFile = QStringLiteral("C:\\MonitorDebug.txt");

// Suspends the window's screen updates for a scope, and resumes them however it is left.
// Freezes a widget's painting for a scope. Inside a frozen parent the widget reads as frozen
// too; a nested lock then leaves it alone, for setting it "disabled" again on the way out would
// freeze it for good once the parent thaws.
class UpdateLock final
{
public:
    // m_locked records whether this lock did the freezing; if updates were already off, both
    // constructor and destructor leave the widget alone.
    explicit UpdateLock(QWidget* w) : m_w(w), m_locked(w->updatesEnabled())
    {
        if (m_locked)
            m_w->setUpdatesEnabled(false);
    }
    ~UpdateLock()
    {
        if (m_locked)
            m_w->setUpdatesEnabled(true);
    }
    // A copy would thaw the widget at the end of its own life, while the original scope still
    // counts on it being frozen.
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

private:
    QWidget* m_w;
    bool m_locked;
};

// The value stays in plain seconds, with no split into minutes: 90 gives "90秒".
QString Seconds(quint32 value)
{
    return QString::number(value) + QStringLiteral("秒");
}

struct StatusRow
{
    // Not owned: it points at a string literal, which lives as long as the program.
    const char16_t* caption;
    std::function<QString(const TAgentStatusRec&)> value;
};

// The counter rows of the status list, after the five rows of the agent and the seat.
const std::vector<StatusRow>& CounterRows()
{
    // Built on the first call and reused for each redraw. The order here is the order on screen.
    static const std::vector<StatusRow> rows = {
        {u"保持次数", [](const TAgentStatusRec& r) { return QString::number(r.holdCount()); }},
        {u"应答次数", [](const TAgentStatusRec& r) { return QString::number(r.answerCount()); }},
        {u"呼出次数", [](const TAgentStatusRec& r) { return QString::number(r.callOutCount()); }},
        {u"转接次数", [](const TAgentStatusRec& r) { return QString::number(r.transferCount()); }},
        {u"转出次数", [](const TAgentStatusRec& r) { return QString::number(r.transferOutCount()); }},
        {u"内部呼叫", [](const TAgentStatusRec& r) { return QString::number(r.innerCallCount()); }},
        {u"久不应答", [](const TAgentStatusRec& r) { return QString::number(r.longNoAnswerCount()); }},
        {u"示忙次数", [](const TAgentStatusRec& r) { return QString::number(r.busyCount()); }},
        {u"示闲次数", [](const TAgentStatusRec& r) { return QString::number(r.idleCount()); }},
        {u"请假次数", [](const TAgentStatusRec& r) { return QString::number(r.leaveCount()); }},
        {u"超假次数", [](const TAgentStatusRec& r) { return QString::number(r.overLeaveCount()); }},
        {u"请假时长", [](const TAgentStatusRec& r) { return Seconds(r.leaveSeconds()); }},
        {u"超假时长", [](const TAgentStatusRec& r) { return Seconds(r.overLeaveSeconds()); }},
        {u"主动收线", [](const TAgentStatusRec& r) { return QString::number(r.agentReleaseCount()); }},
        {u"总通话时长", [](const TAgentStatusRec& r) { return Seconds(r.totalTalkSeconds()); }},
    };
    return rows;
}

// The rows drawn in red: the counters a supervisor watches.
bool IsWarningRow(const QString& caption)
{
    // The match is on the displayed caption, so rewording a row in CounterRows without changing it
    // here takes its red away.
    return caption == u"久不应答" || caption == u"请假次数" || caption == u"示忙次数" ||
           caption == u"主动收线";
}

} // namespace

TShapeExType ShapeOfRoleImage(int index)
{
    if (index == 0)
        return stTriangleEx;
    if (index == 1)
        return stCircleEx;
    return stSquareEx;
}

void TfrmOfficeMap::applyStoreStyle()
{
    // Without a store the map surface keeps the style it has.
    const TConfigFile* store = ConfigFile();
    if (!store)
        return;
    TFigureStyle style;
    for (int i = 0; i < kAgentStatusCount; ++i) {
        style.colors[std::size_t(i)] = store->StatusColor(i);
        style.pictures[std::size_t(i)] = store->StatusBitmap(i);
    }
    style.agentFigureSize = store->AgentFigureSize;
    m_mapHost->SetStyle(style);
}

// Makes a figure with the map's current options and appends it to m_agents. The size comes from
// the map surface's style, which is why LoadOffice applies the store's style before it creates
// figures.
TAgentImage* TfrmOfficeMap::createFigure(const AF_Seat& seat)
{
    auto* figure = new TAgentImage(m_mapHost);
    const int size = m_mapHost->Style().agentFigureSize;
    figure->SetWidth(size);
    figure->SetHeight(size);
    figure->SetSeat(seat);
    figure->SetLabelStyle(m_labelStyle);
    figure->IsEditMode = m_editMode;
    figure->SetShowNotLogin(m_showNotLogin);
    figure->SetShowHint(false);
    figure->DisType = m_disType;
    // Figures share the map's one table by pointer, so m_cdsStaffClass has to outlive them.
    figure->cdsStaffClass = &m_cdsStaffClass;
    figure->PopupMenu = m_popAgent;
    figure->OnSelect = [this](TAgentGraph* sender) { AgentClicked(sender); };
    figure->OnPopup = [](TAgentGraph*) {};
    m_agents.append(figure);
    return figure;
}

// The figure list is refitted rather than rebuilt: the first matching seat takes the first figure,
// and so on. With 5 figures held, an office of 3 seats reuses 3 and deletes 2; an office of 7
// reuses 5 and creates 2.
void TfrmOfficeMap::LoadOffice(const AF_Office& office)
{
    m_office = office;
    applyStoreStyle();
    m_mapHost->LoadMap(office.MapFile);
    // Dropped before the figures change seats or are deleted, as the pointer could otherwise
    // outlive its figure.
    m_selectedAgent = nullptr;
    {
        UpdateLock lock(this);
        qsizetype reused = 0;
        if (const TConfigFile* store = ConfigFile()) {
            for (const AF_Seat& seat : store->Seats()) {
                if (seat.OfficeID != m_office.ID)
                    continue;
                if (reused < m_agents.size()) {
                    TAgentImage* figure = m_agents[reused++];
                    // A record is that of the PC at the seat: another seat's agent is not here.
                    if (figure->Seat().OfficeID != seat.OfficeID || figure->Seat().IP != seat.IP) {
                        figure->RoleID.clear();
                        figure->RoleName.clear();
                        figure->SetStatus(TAgentStatusRec{});
                    }
                    figure->SetSeat(seat);
                    figure->SetSelected(false);
                } else {
                    createFigure(seat);
                    // A new figure counts as used as well; otherwise the trimming loop below would
                    // delete it again.
                    ++reused;
                }
            }
        }
        while (m_agents.size() > reused)
            delete m_agents.takeLast();
        // The surface gets the address of the member list, not of a temporary, so m_agents must
        // stay in place while the surface uses it.
        m_mapHost->SetFigures(&m_agents);
        m_mapHost->SetDisplayBitmap(m_disType == dtBitmap);
    }
    // A map opened between two passes shows the statuses of the last pass at once, not only
    // after the next one.
    RefreshOffice();
    m_mapHost->update();
}

void TfrmOfficeMap::refreshFigure(TAgentImage* figure, const TIPIndex& ips)
{
    const int index = ips.IndexOf(figure->Seat().IP);
    // No record for this seat's address: role and status are emptied while the shape stays as it
    // was. A selected figure also stops being the selected agent, so the status list goes back to
    // its hint later in the pass.
    if (index < 0) {
        figure->RoleID.clear();
        figure->RoleName.clear();
        figure->SetStatus(TAgentStatusRec{});
        if (figure == m_selectedAgent)
            m_selectedAgent = nullptr;
        return;
    }
    TAgentStatusRec record;
    RefreshData->GetStatus(index, record);
    figure->SetStatus(record);
    // The role is looked up by the work number in the record just read, so GetStatus has to come
    // first.
    const TAgentRole role = m_roles.RoleOf(record.workNo());
    figure->RoleID = role.id;
    figure->RoleName = role.name;
    // An index outside the role image list keeps the present shape. With RoleImageCount 3, indexes
    // 0 to 2 choose a shape, while -1 and 3 do not.
    if (role.imageIndex >= 0 && role.imageIndex < RoleImageCount)
        figure->Shape = ShapeOfRoleImage(role.imageIndex);
}

void TfrmOfficeMap::RefreshOffice()
{
    if (!RefreshData)
        return;
    if (const TConfigFile* store = ConfigFile())
        m_roles.Update(*store);
    // Updated before the figures are visited, because refreshFigure passes the positions it finds
    // here straight to RefreshData's GetStatus.
    TIPIndex& ips = SharedIPIndex();
    ips.Update(*RefreshData);
    bool shapeChanged = false;
    for (TAgentImage* figure : std::as_const(m_agents)) {
        // Remembered so that the surface is repainted at most once for shape changes, after the
        // loop, however many figures changed.
        const TShapeExType before = figure->Shape;
        refreshFigure(figure, ips);
        shapeChanged = shapeChanged || figure->Shape != before;
    }
    // A shape is no part of the status record, so no figure message redraws it.
    if (shapeChanged)
        m_mapHost->update();
    // Comes after the figures have their new records, since labelInputs reads their captions and
    // visibility.
    ArrangeLabels();
    UpdateLock lock(m_pcOffice); // the list and the charts
    // A std::exception from the list, the charts or the focus step ends here, so the caller's
    // refresh pass goes on. It is logged if there is a client.
    try {
        ShowAgentStatus();
        DrawOfficeChart();
        giveFocusOnce();
    } catch (const std::exception& e) {
        if (TOrvClient* client = orvClient())
            client->WriteLog(QStringLiteral("-Refresh Office Error：") + QString::fromUtf8(e.what()),
                             kTraceFile);
    }
}

// Tried on each pass until the surface can take the focus, then never again, so later passes do
// not pull the focus away from where the user is working.
void TfrmOfficeMap::giveFocusOnce()
{
    if (m_focusDone || m_mapHost->focusPolicy() == Qt::NoFocus || !m_mapHost->isEnabled())
        return;
    m_mapHost->setFocus();
    m_mapHost->update();
    m_focusDone = true;
}

// Returns one entry per figure in the order of m_agents. Hidden figures keep their slot, marked
// not visible, because the results are matched back to the figures by index.
std::vector<TLabelInput> TfrmOfficeMap::labelInputs()
{
    std::vector<TLabelInput> inputs(std::size_t(m_agents.size()));
    const QFont font = m_mapHost->font();
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    m_textWidths.begin(font, m_agents.size());
    for (qsizetype i = 0; i < m_agents.size(); ++i) {
        const TAgentImage* f = m_agents[i];
        TLabelInput& in = inputs[std::size_t(i)];
        in.visible = f->visible();
        if (!in.visible)
            continue;
        in.figure = f->BoundsRect();
        const int w = m_textWidths.width(i, f->ALabel()->Caption(), metrics);
        // The caption placement of a figure (below centred, left or right, vertically centred),
        // measured once instead of once per position.
        const int middle = f->Top() + (f->Height() - h) / 2;
        const QRect right(f->Left() + f->Width() + 2, middle, w, h);
        if (f->IsEditMode) {
            // In edit mode the three choices are the same place, so the label stays on the right
            // whichever is taken.
            in.candidates = {right, right, right};
            continue;
        }
        // Right, left, below, each 2 pixels off the figure. With Left 50, Top 100, a 32 by 32
        // figure and a text 40 wide, the x values are 84, 8 and 46, and the lower label starts at
        // y 134.
        in.candidates = {right, QRect(f->Left() - 2 - w, middle, w, h),
                         QRect(f->Left() + (f->Width() - w) / 2, f->Top() + f->Height() + 2, w, h)};
    }
    return inputs;
}

void TfrmOfficeMap::applyLabelPositions(const std::vector<quint8>& positions)
{
    for (qsizetype i = 0; i < m_agents.size(); ++i) {
        const quint8 p = positions[std::size_t(i)];
        // 0 means no new position; the figure keeps the one it has.
        if (p != 0)
            m_agents[i]->SetLabelPosition(p);
    }
}

void TfrmOfficeMap::ArrangeLabels()
{
    // Has to run before Rooms() is read, which belongs to the arrangement just made.
    applyLabelPositions(m_arranger.Arrange(labelInputs()));
    const std::vector<int>& rooms = m_arranger.Rooms();
    for (qsizetype i = 0; i < m_agents.size(); ++i) {
        // A seat's description ends in its row and place, which say most when little fits.
        const Qt::TextElideMode mode =
            m_agents[i]->LabelStyle() == lsDescription ? Qt::ElideLeft : Qt::ElideRight;
        m_agents[i]->ALabel()->SetRoom(rooms[std::size_t(i)], mode);
    }
}

void TfrmOfficeMap::ArrangeLabelsAllPairs()
{
    // Literally: the figures' own label rectangles, asked position by position.
    const qsizetype n = m_agents.size();
    // The first n slots hold the figures, the rest the labels placed so far. Each figure adds at
    // most one label, so 2n is enough.
    std::vector<TEdgeRect> rects(std::size_t(2 * n));
    for (qsizetype i = 0; i < n; ++i)
        if (m_agents[i]->visible())
            rects[std::size_t(i)] = TEdgeRect::from(m_agents[i]->BoundsRect());
    std::size_t next = std::size_t(n);
    for (TAgentImage* f : std::as_const(m_agents)) {
        if (!f->visible())
            continue;
        // Compares a place with each slot, the figure's own included. Labels are placed in list
        // order, so an earlier figure's label takes precedence over a later one's.
        const auto free = [&rects](const TEdgeRect& c) {
            bool isFree = true;
            for (const TEdgeRect& r : rects)
                isFree = isFree && !r.intersects(c);
            return isFree;
        };
        quint8 chosen = 0;
        for (const quint8 position : kLabelTryOrder) {
            const TEdgeRect c = TEdgeRect::from(f->LabelRect(position));
            // A place that would start left of the map's edge is refused even if nothing overlaps
            // it.
            if (c.left >= 0 && free(c)) {
                rects[next++] = c;
                chosen = position;
                break;
            }
        }
        if (chosen == 0) {
            // The right-hand place, as far as it is free.
            chosen = 3;
            TEdgeRect c = TEdgeRect::from(f->LabelRect(3));
            // Moves the right edge in one pixel at a time until the rest is free or the width
            // reaches 0. The shortened rectangle is then what later labels must avoid.
            while (c.left >= 0 && c.right > c.left && !free(c))
                --c.right;
            if (c.left >= 0)
                rects[next++] = c;
        }
        f->SetLabelPosition(chosen);
    }
}

void TfrmOfficeMap::AgentClicked(TAgentGraph* sender)
{
    // The cast holds because createFigure, which sets this handler, makes TAgentImage objects.
    auto* figure = static_cast<TAgentImage*>(sender);
    // A figure also reports losing its mark; that must not make it the selected agent.
    if (figure == m_selectedAgent || !figure->Selected())
        return;
    // The old figure is unmarked while it is still m_selectedAgent, so its own report of the loss
    // returns at the first test above.
    if (m_selectedAgent)
        m_selectedAgent->SetSelected(false);
    m_selectedAgent = figure;
    ShowAgentStatus();
}

// Selection from code; null clears it. In edit mode the status list is left as it is.
void TfrmOfficeMap::SelectAgent(TAgentImage* figure)
{
    if (figure == m_selectedAgent)
        return;
    if (m_selectedAgent)
        m_selectedAgent->SetSelected(false);
    // Set before the figure is marked, so that a report from the figure finds it already selected
    // and AgentClicked returns at once.
    m_selectedAgent = figure;
    if (figure)
        figure->SetSelected(true);
    if (!m_editMode)
        ShowAgentStatus();
}

void TfrmOfficeMap::LocateAgent(TAgentImage* figure)
{
    if (!figure)
        return;
    // The scroll position travels as the low 16 bits of the stored position.
    m_sbParent->horizontalScrollBar()->setValue(int(quint16(figure->Seat().PosX)));
    m_sbParent->verticalScrollBar()->setValue(int(quint16(figure->Seat().PosY)));
    m_mapHost->SelectFigure(figure);
}

TAgentImage* TfrmOfficeMap::FindAgentBySeat(const AF_Seat& seat) const
{
    // Compares the same two fields by which LoadOffice decides whether a reused figure still
    // stands for the same seat.
    for (TAgentImage* f : m_agents)
        if (f->Seat().OfficeID == seat.OfficeID && f->Seat().IP == seat.IP)
            return f;
    return nullptr;
}

// Rebuilds the list from nothing on each call. With no selected agent it stays empty and the hint
// shows in its place.
void TfrmOfficeMap::ShowAgentStatus()
{
    UpdateLock lock(m_lvAgentStatus);
    m_lvAgentStatus->clearContents();
    m_lvAgentStatus->setRowCount(0);
    m_lbAgentStatusHint->setVisible(!m_selectedAgent);
    if (!m_selectedAgent)
        return;
    const TAgentStatusRec& r = m_selectedAgent->Status();
    const AF_Seat& seat = m_selectedAgent->Seat();
    // Five rows on agent and seat come first, then the 15 counters, making 20 rows.
    std::vector<std::pair<QString, QString>> rows = {
        {QStringLiteral("座席工号"), QString::number(r.workNo())},
        {QStringLiteral("座席姓名"), r.name()},
        {QStringLiteral("座席状态"), StatusDisplayName(StatusNaming, AgentStatusName(r.status()))},
        {QStringLiteral("IP地址"), IPToStr(seat.IP)},
        {QStringLiteral("座席描述"), seat.Description},
    };
    for (const StatusRow& row : CounterRows())
        rows.emplace_back(QString::fromUtf16(row.caption), row.value(r));
    // The rows must exist before setItem, as the table takes no item outside its range.
    m_lvAgentStatus->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        m_lvAgentStatus->setItem(i, 0, new QTableWidgetItem(rows[std::size_t(i)].first));
        m_lvAgentStatus->setItem(i, 1, new QTableWidgetItem(rows[std::size_t(i)].second));
        // Colouring acts on existing items, so it follows the creation of both cells.
        lvAgentStatusCustomDrawItem(i);
    }
    m_lvAgentStatus->resizeRowsToContents();
}

void TfrmOfficeMap::lvAgentStatusCustomDrawItem(int row)
{
    QTableWidgetItem* caption = m_lvAgentStatus->item(row, 0);
    // Other rows need no colour reset, because ShowAgentStatus creates new items each time.
    if (!caption || !IsWarningRow(caption->text()))
        return;
    for (int column = 0; column < m_lvAgentStatus->columnCount(); ++column)
        if (QTableWidgetItem* item = m_lvAgentStatus->item(row, column))
            item->setForeground(ToQColor(0x000000FF));
}

void TfrmOfficeMap::SetLabelStyle(TLabelStyle style)
{
    m_labelStyle = style;
    for (TAgentImage* f : std::as_const(m_agents)) {
        f->SetLabelStyle(style);
        f->cdsStaffClass = &m_cdsStaffClass;
        f->DisType = m_disType;
    }
    // A new style can change the caption widths, so the old places may no longer fit.
    ArrangeLabels();
    m_mapHost->update();
}

void TfrmOfficeMap::SetShowNotLogin(bool show)
{
    m_showNotLogin = show;
    for (TAgentImage* f : std::as_const(m_agents))
        f->SetShowNotLogin(show);
    m_mapHost->update();
}

void TfrmOfficeMap::SetFigureSize(int size)
{
    // Changes a copy of the current style, so colours and pictures stay the same. A later
    // LoadOffice with a store sets the size from the store again.
    TFigureStyle style = m_mapHost->Style();
    style.agentFigureSize = size;
    m_mapHost->SetStyle(style);
    for (TAgentImage* f : std::as_const(m_agents)) {
        f->SetWidth(size);
        f->SetHeight(size);
    }
    ArrangeLabels();
}

void TfrmOfficeMap::SetDisType(TDisType disType)
{
    m_disType = disType;
    for (TAgentImage* f : std::as_const(m_agents))
        f->DisType = disType;
    m_mapHost->SetDisplayBitmap(disType == dtBitmap);
    // The legend is rebuilt along with the figures' new way of being drawn.
    buildLegend();
}

void TfrmOfficeMap::SetEditMode(bool editing)
{
    UpdateLock lock(this);
    m_editMode = editing;
    for (TAgentImage* f : std::as_const(m_agents))
        f->IsEditMode = editing;
    // Leaving edit mode drops the selection and refreshes at once, instead of waiting for the next
    // pass. Entering it leaves both alone.
    if (!editing) {
        m_selectedAgent = nullptr;
        RefreshOffice();
    }
}

