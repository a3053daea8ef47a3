// Receiving the break datagrams: the request list, the time-out list and the detail panel.

#include "monvista_cti/aux/AuxDatagram.h"
#include "monvista_cti/aux/FrmAux.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/controls/OcxView.h"

#include <QDateTime>
#include <QGroupBox>
#include <QLineEdit>

namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Holds a flag up for one scope.
class FlagUp final
{
public:
    // Remembers the earlier value rather than assuming false, so an inner scope does not lower a
    // flag that an outer one still needs.
    explicit FlagUp(bool& flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    ~FlagUp() { m_flag = m_before; }
    // A copy would restore the flag a second time, at the end of its own scope.
    FlagUp(const FlagUp&) = delete;
    FlagUp& operator=(const FlagUp&) = delete;

private:
    bool& m_flag;
    bool m_before;
};

// Drops are logged at 1, 10, 100, ... so a flood adds a handful of lines, not one per datagram.
bool isPowerOfTen(qint64 n)
{
    // Strips trailing zeros: 1000 shrinks to 1 and counts, 20 stops at 2 and does not. 0 skips the
    // loop and gives false.
    while (n >= 10 && n % 10 == 0)
        n /= 10;
    return n == 1;
}

void logDrop(const MonvistaCtiContext& context, const char* list, int limit, qint64 dropped)
{
    if (isPowerOfTen(dropped))
        context.writeLine(QStringLiteral("Aux %1 list full (%2 rows): %3 oldest dropped")
                              .arg(QLatin1String(list))
                              .arg(limit)
                              .arg(dropped));
}

// One sender per grid row after the header; rows laid out or cleared elsewhere have none known.
void syncSenders(QStringList& senders, int gridRows)
{
    // Keeps entry i matched to grid row i + 1: a grid of 4 rows has 3 entries. Surplus entries are
    // cut from the end, and missing ones are added as empty strings, which rowToDrop counts
    // together as one sender.
    const qsizetype rows = std::max(0, gridRows - 1);
    if (senders.size() > rows)
        senders.resize(rows);
    while (senders.size() < rows)
        senders.append(QString());
}

} // namespace

// Clamps both limits, so 0 becomes 1 and 5000 becomes 2000 for requests. The lower bound matters:
// a list is only found full when it has at least one row to drop. Rows already listed are not
// trimmed here.
void FrmAux::setListLimits(int maxRequestRows, int maxTimeoutRows)
{
    m_maxRequestRows = qBound(1, maxRequestRows, int(kMaxRequestRows));
    m_maxTimeoutRows = qBound(1, maxTimeoutRows, int(kMaxTimeoutRows));
}

// With the default budget a sender may have 500 datagrams heard at once and then one every 10 ms.
// Requests and time-outs draw on the same bucket.
bool FrmAux::withinBudget(quint16 kind, const QString& sender)
{
    if (kind != AuxDatagram::kRequestKind && kind != AuxDatagram::kTimeoutKind)
        return true; // answers only take rows away
    // Started at the first counted datagram; the budget needs only differences, so the starting
    // point does not matter.
    if (!m_clock.isValid())
        m_clock.start();
    if (m_budget.take(sender, m_clock.elapsed()))
        return true;
    // The count runs over all senders together; the logged address is just the one whose datagram
    // reached 1, 10, 100 and so on.
    if (isPowerOfTen(++m_droppedFlood))
        m_context->writeLine(QStringLiteral("Aux sender %1 over its budget: %2 datagrams dropped")
                                 .arg(sender)
                                 .arg(m_droppedFlood));
    return false;
}

// Counts rows per sender, then takes the first row of the largest group, which is its oldest
// because new rows are appended at the end. For senders A, B, B, A, B the heaviest is B with 3,
// first found at index 1, so grid row 2 goes. Between equal counts the choice follows the hash
// order. The list must not be empty: the result would be 0, the header row.
int FrmAux::rowToDrop(const QStringList& senders)
{
    QHash<QString, int> rows;
    for (const QString& s : senders)
        ++rows[s];
    QString heaviest;
    int most = 0;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            heaviest = it.key();
        }
    }
    return int(senders.indexOf(heaviest)) + 1;
}

// Filters in order of cost: the sender list first, then the budget, and only then logging and
// reading, so a datagram dropped by either check adds no "Get Message" line.
void FrmAux::AuxMsg_OnDataArrive(QByteArrayView pbyte, int nSize, const QString& bstrSourceIP)
{
    if (!m_allowedSenders.isEmpty() && !m_allowedSenders.contains(QHostAddress(bstrSourceIP))) {
        ++m_droppedSenders;
        return;
    }
    // The size is clamped to the bytes present; a negative one gives an empty view.
    const DatagramReader reader(pbyte.first(qBound(qsizetype(0), qsizetype(nSize), pbyte.size())));
    const auto kind = reader.kind();
    if (kind && !withinBudget(*kind, bstrSourceIP))
        return;
    m_context->writeLine(QStringLiteral("Get Message"));
    if (!kind)
        return;
    // Set before the dispatch because updateRequestList and addTimeout take the row's sender from
    // here.
    m_datagramSender = bstrSourceIP;
    m_context->writeLine(QStringLiteral("Get Message1:") + QString::number(*kind));
    switch (*kind) {
    case AuxDatagram::kRequestKind:
        receiveRequest(reader);
        break;
    case AuxDatagram::kAnswerKind:
        receiveAnswer(*kind, reader);
        break;
    case AuxDatagram::kTimeoutKind:
        receiveTimeout(reader);
        break;
    default:
        break;
    }
}

void FrmAux::receiveRequest(const DatagramReader& reader)
{
    m_context->writeLine(QStringLiteral("Get Message In "));
    const auto request = AuxDatagram::readRequest(reader);
    if (!request)
        return;
    const AuxDatagram::Party& p = request->party;
    m_context->writeLine(QStringLiteral("Get Message In mApplyType:") + QString::number(request->applyType) +
                         QStringLiteral("mStaffID:") + p.staffId + QStringLiteral("mRoleGroupID:") +
                         p.roleGroupId + QStringLiteral("mAgentID:") + p.agentId +
                         QStringLiteral("mExtension:") + p.extension + QStringLiteral("mPosition:") +
                         p.position + QStringLiteral("mNotes:") + request->reason);
    updateRequestList(*request);
    // The request list alone decides: any waiting request brings the window back to the front,
    // even if this datagram added no row.
    if (OcxView1->Rows() > 1)
        bringUp();
    else
        hide();
}

void FrmAux::receiveAnswer(quint16 kind, const DatagramReader& reader)
{
    const auto staffId = AuxDatagram::readAnswerStaffId(reader);
    if (!staffId)
        return;
    m_context->writeLine(QStringLiteral("Get Messsage In Type:") + QString::number(kind));
    m_context->writeLine(QStringLiteral("Get Messsage In StaffID:") + *staffId);
    removeRequest(*staffId);
}

void FrmAux::receiveTimeout(const DatagramReader& reader)
{
    if (const auto party = AuxDatagram::readTimeout(reader))
        addTimeout(*party);
}

// Keeps one row per staff ID: a repeated request overwrites its row in place with a new time, a
// new one is appended. Other apply types change nothing.
void FrmAux::updateRequestList(const AuxDatagram::Request& request)
{
    if (request.applyType != AuxDatagram::kApplyRest)
        return;
    const AuxDatagram::Party& p = request.party;
    {
        const FlagUp editing(m_editingList);
        int row = 1;
        while (row < OcxView1->Rows() && OcxView1->TextMatrix(row, ColStaffId) != p.staffId)
            ++row;
        // The search ran past the last row, so this staff ID is new.
        if (row == OcxView1->Rows()) {
            if (OcxView1->Rows() - 1 >= m_maxRequestRows) {
                dropOldestRequest();
                // Dropping a row shortened the grid, so the insert position is taken again: with
                // 2000 requests Rows is 2001, falls to 2000, and the new row gets number 2000.
                row = OcxView1->Rows();
            }
            OcxView1->setRows(row + 1); // cells are set one by one: a reason may hold a tab
        }
        // Must follow the growth of the grid, so that index row - 1 exists.
        syncSenders(m_requestSenders, OcxView1->Rows());
        m_requestSenders[row - 1] = m_datagramSender;
        // In the order of RequestColumn from ColStaffId to ColReason, since the loop below indexes
        // by column.
        const QString cells[] = {p.staffId,
                                 p.roleGroupId,
                                 now(),
                                 p.agentId,
                                 m_staffNames.value(p.staffId),
                                 p.extension,
                                 p.position,
                                 m_roleGroupNames.value(p.roleGroupId),
                                 request.reason};
        for (int col = ColStaffId; col <= ColReason; ++col)
            OcxView1->setTextMatrix(row, col, cells[col - ColStaffId]);
    }
    // Runs after the scope has lowered the flag and all cells are set, so the detail is never
    // filled from a half-written row.
    OcxView1_SelChange();
}

void FrmAux::removeRequest(const QString& staffId)
{
    bool removed = false;
    {
        const FlagUp editing(m_editingList);
        for (int row = 1; row < OcxView1->Rows(); ++row) {
            // The first match is enough, as updateRequestList keeps staff IDs unique.
            if (AuxDatagram::trimSpaces(OcxView1->TextMatrix(row, ColStaffId)) == staffId) {
                OcxView1->RemoveItem(row);
                if (row - 1 < m_requestSenders.size())
                    m_requestSenders.removeAt(row - 1);
                removed = true;
                break;
            }
        }
    }
    // The panel is emptied whichever row went, since row numbers may have shifted. The empty tag
    // matches no row number, so the next selection change fills the panel even if the number is
    // the same as before.
    if (removed) {
        clearDetail();
        OcxView1->setTag(QString());
    }
    // Remaining requests bring the window up. With none left it hides only if no time-outs are
    // listed either.
    if (OcxView1->Rows() > 1)
        bringUp();
    else if (OcxView2->Rows() <= 1)
        hide();
}

// Expects the caller to hold m_editingList, so the removal does not fill the panel from a row
// about to change.
void FrmAux::dropOldestRequest()
{
    syncSenders(m_requestSenders, OcxView1->Rows());
    const int row = rowToDrop(m_requestSenders);
    OcxView1->RemoveItem(row);
    m_requestSenders.removeAt(row - 1);
    // Row numbers moved: the detail is filled again from the current row after the update.
    clearDetail();
    OcxView1->setTag(QString());
    logDrop(*m_context, "request", m_maxRequestRows, ++m_droppedRequests);
}

// Simpler than for requests: no detail panel depends on the time-out grid.
void FrmAux::dropOldestTimeout()
{
    syncSenders(m_timeoutSenders, OcxView2->Rows());
    const int row = rowToDrop(m_timeoutSenders);
    OcxView2->RemoveItem(row);
    m_timeoutSenders.removeAt(row - 1);
    logDrop(*m_context, "time-out", m_maxTimeoutRows, ++m_droppedTimeouts);
}

// Unlike requests, time-outs are not merged by staff ID: each datagram adds its own row.
void FrmAux::addTimeout(const AuxDatagram::Party& party)
{
    if (OcxView2->Rows() - 1 >= m_maxTimeoutRows)
        dropOldestTimeout();
    const int row = OcxView2->Rows();
    OcxView2->setRows(row + 1);
    syncSenders(m_timeoutSenders, OcxView2->Rows());
    m_timeoutSenders[row - 1] = m_datagramSender;
    const QString cells[] = {party.staffId,
                             party.roleGroupId,
                             now(),
                             party.agentId,
                             m_staffNames.value(party.staffId),
                             party.extension,
                             party.position,
                             m_roleGroupNames.value(party.roleGroupId)};
    for (int col = ColStaffId; col <= ColRoleGroup; ++col)
        OcxView2->setTextMatrix(row, col, cells[col - ColStaffId]);
    // Raised only when hidden, so further time-outs do not push an open window forward again.
    if (!isVisible())
        bringUp();
}

// The grid's tag holds the row number last shown. With tag "3" and row 3 nothing is refilled; an
// empty tag or another row refills. Row 0 is the header and clears the panel.
void FrmAux::OcxView1_SelChange()
{
    const int row = OcxView1->Row();
    const QString current = QString::number(row);
    if (current != OcxView1->Tag() || row == 0) {
        if (row == 0)
            clearDetail();
        else
            showDetail(row);
    }
    OcxView1->setTag(current);
}

// Fills the panel without comparing the tag, so clicking the current row restores a cleared
// detail.
void FrmAux::OcxView1_Click()
{
    const int row = OcxView1->Row();
    if (row < 1)
        return;
    showDetail(row);
    OcxView1->setTag(QString::number(row));
}

// Besides the visible texts this stores the staff ID, role group ID and position as tags, which
// sendAnswer and writeAuxLog read back. The comment box is left as it is.
void FrmAux::showDetail(int row)
{
    Module1::setTag(TxtAgentID, OcxView1->TextMatrix(row, ColStaffId));
    Module1::setTag(TxtRoleGroup, OcxView1->TextMatrix(row, ColRoleGroupId));
    TxtAgentID->setText(OcxView1->TextMatrix(row, ColAgentId));
    TxtName->setText(OcxView1->TextMatrix(row, ColName));
    TxtExt->setText(OcxView1->TextMatrix(row, ColExtension));
    Module1::setTag(Fradetail, OcxView1->TextMatrix(row, ColPosition));
    TxtRoleGroup->setText(OcxView1->TextMatrix(row, ColRoleGroup));
    TxtResult->setText(OcxView1->TextMatrix(row, ColReason));
}

// Emptying the extension and the staff ID tag together is what makes CmdSend_Click ask for a
// selection. The comment and the allow or refuse choice stay as set.
void FrmAux::clearDetail()
{
    for (QLineEdit* box : {TxtAgentID, TxtName, TxtExt, TxtRoleGroup, TxtResult})
        box->clear();
    Module1::setTag(TxtAgentID, QString());
    Module1::setTag(TxtRoleGroup, QString());
    Module1::setTag(Fradetail, QString());
}
