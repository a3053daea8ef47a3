#include "platform/controls/OcxMain.h"

#include "platform/controls/MessageBoxes.h"
#include "platform/sql/AdoConnection.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>

namespace platform {

namespace {

// The data of a menu entry holds its text's number, so the menu can change language.
constexpr const char* kTextProperty = "controlText";

// The agent status codes 0 to 10 by name, in the two languages.
const char* const kStatusNames[] = {"未签入", "空闲", "预占用", "占用", "应答", "通话",
                                    "整理",   "示忙", "休息",   "学习", "调整"};
const char* const kStatusNamesEnglish[] = {"Signed out", "Idle",     "Reserved", "Occupied",
                                           "Answering",  "Talking",  "Wrap-up",  "Busy",
                                           "Resting",    "Studying", "Adjusting"};
static_assert(std::size(kStatusNames) == std::size(kStatusNamesEnglish));

} // namespace

OcxMain::OcxMain(QWidget* parent)
    : QWidget(parent), m_grid(new QTableWidget(0, ColumnCount, this)), m_statusLine(new QLabel(this)),
      m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("OcxMain"));
    m_grid->setObjectName(QStringLiteral("AgentGrid"));
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    m_menu->setObjectName(QStringLiteral("OcxMainMenu"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const int row = m_grid->rowAt(pos.y());
        // The raise methods work on the current row, so a right click first selects the row under
        // the pointer. Below the last row rowAt gives -1: the selection stays, and the menu then
        // applies to the row chosen before.
        if (row >= 0)
            m_grid->selectRow(row);
        m_menu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    layout->addWidget(m_statusLine);
    m_reportNames = defaultReportNames();
    watchRowMoves();
    // The menu has to exist before applyTexts, which ends in updateStatusLine and there writes to
    // m_registerAction.
    buildMenu();
    applyTexts();
}

// The grid, a child, is cleared after this object is no longer an OcxMain: its row signals must
// not reach the index any more.
OcxMain::~OcxMain()
{
    m_grid->model()->disconnect(this);
}

// Renames headers, menu entries and the status line. Cells already filled keep their wording until
// an event writes them again. Report names set by the host survive the change; only the default
// ones are replaced.
void OcxMain::setLanguage(ControlLanguage language)
{
    m_language = language;
    if (!m_customReportNames)
        m_reportNames = defaultReportNames(language);
    applyTexts();
}

void OcxMain::applyTexts()
{
    QStringList headers;
    for (int column = 0; column < ColumnCount; ++column)
        headers << text(ControlText(int(ControlText::HeaderExtension) + column));
    m_grid->setHorizontalHeaderLabels(headers);
    for (QAction* action : m_menu->actions()) {
        const QVariant id = action->property(kTextProperty);
        if (id.isValid())
            action->setText(text(ControlText(id.toInt())));
    }
    updateStatusLine();
}

QHash<int, QString> OcxMain::defaultReportNames(ControlLanguage language)
{
    // Both arrays must have the same length: only then does the conditional yield an array, whose
    // size the loop below takes. Arrays of different lengths would decay to pointers.
    const auto& table = language == ControlLanguage::English ? kStatusNamesEnglish : kStatusNames;
    QHash<int, QString> names;
    for (int code = 0; code < int(std::size(table)); ++code)
        names.insert(code, QString::fromUtf8(table[code]));
    return names;
}

// Our own changes keep the indexes; rows moved, removed or inserted above others by anyone else
// (a sort, a removeRow on the grid) make them stale until the next lookup rebuilds them.
void OcxMain::watchRowMoves()
{
    QAbstractItemModel* model = m_grid->model();
    const auto stale = [this] { m_indexStale = true; };
    connect(model, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(model, &QAbstractItemModel::rowsMoved, this, stale);
    connect(model, &QAbstractItemModel::layoutChanged, this, stale);
    connect(model, &QAbstractItemModel::modelReset, this, stale);
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int, int last) {
        // Rows appended at the end leave the other row numbers valid. With 10 rows after the
        // insertion, a new row 9 gives 10 < 10 and changes nothing; a new row 3 gives 4 < 10 and
        // marks the indexes stale, as the rows below have moved.
        if (last + 1 < m_grid->rowCount())
            m_indexStale = true;
    });
}

// Reads the keys back from the cells, which are the authority. Extensions are taken as they stand
// and agent IDs trimmed, the same forms the two lookups compare with. Rows without an agent ID
// stay out of the agent index.
void OcxMain::rebuildIndex() const
{
    m_byExtension.clear();
    m_byAgent.clear();
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        m_byExtension.add(cellText(row, ColExtension), row);
        const QString agentId = cellText(row, ColAgentId).trimmed();
        if (!agentId.isEmpty())
            m_byAgent.add(agentId, row);
    }
    m_indexStale = false;
}

void OcxMain::buildMenu()
{
    m_registerFirst = m_menu->addAction(text(ControlText::RegisterFirst));
    m_registerFirst->setObjectName(QStringLiteral("actRegisterFirst"));
    m_registerFirst->setProperty(kTextProperty, int(ControlText::RegisterFirst));
    m_registerFirst->setEnabled(false);
    m_telephonyActions = {
        addRowAction(QStringLiteral("TakeOverRequest"), ControlText::TakeOver, &OcxMain::raiseTakeOver),
        addRowAction(QStringLiteral("HangUpRequest"), ControlText::HangUp, &OcxMain::raiseHangUp),
        addRowAction(QStringLiteral("ForceNotReadyRequest"), ControlText::ForceNotReady,
                     &OcxMain::raiseForceNotReady),
        addRowAction(QStringLiteral("ForceReadyRequest"), ControlText::ForceReady, &OcxMain::raiseForceReady),
        addRowAction(QStringLiteral("ForceDisconnectRequest"), ControlText::ForceDisconnect,
                     &OcxMain::raiseForceDisconnect),
        addRowAction(QStringLiteral("ForceLogoutRequest"), ControlText::ForceLogout,
                     &OcxMain::raiseForceLogout),
        addRowAction(QStringLiteral("ListenRequest"), ControlText::Listen, &OcxMain::raiseListen),
        addRowAction(QStringLiteral("BargeInRequest"), ControlText::BargeIn, &OcxMain::raiseBargeIn),
    };
    m_menu->addSeparator();
    // Its text follows the registration (updateStatusLine).
    m_registerAction =
        addRowAction(QStringLiteral("RegisterRequest"), ControlText::RegisterCti, &OcxMain::raiseRegister);
    m_registerAction->setProperty(kTextProperty, QVariant());
    m_telephonyActions.append(
        addRowAction(QStringLiteral("MakeCallRequest"), ControlText::MakeCallMenu, &OcxMain::raiseMakeCall));
    m_menu->addSeparator();
    addRowAction(QStringLiteral("ScreenViewRequest"), ControlText::ScreenView, &OcxMain::raiseScreenView);
    addRowAction(QStringLiteral("EvaluateRequest"), ControlText::Evaluate, &OcxMain::raiseEvaluate);
}

// Creates an entry that calls the given raise method. Its object name is "act" plus the request
// name, such as actHangUpRequest, and the text's number goes into a property for applyTexts.
QAction* OcxMain::addRowAction(const QString& name, ControlText id, void (OcxMain::*raise)())
{
    QAction* action = m_menu->addAction(text(id));
    action->setObjectName(QStringLiteral("act") + name);
    action->setProperty(kTextProperty, int(id));
    connect(action, &QAction::triggered, this, raise);
    return action;
}

// Treats the option as a set of bits. Hidden columns are still written, so they show current
// values when they are made visible again.
void OcxMain::setDisplayOption(int option)
{
    m_displayOption = option;
    m_grid->setColumnHidden(ColAni, option & HideCallNumbers);
    m_grid->setColumnHidden(ColDnis, option & HideCallNumbers);
    m_grid->setColumnHidden(ColRecording, option & HideRecording);
}

// Returns 1 on success and -1 with the reason in m_lastError. The old rows are cleared only once
// the query has succeeded, so a failed call leaves the grid as it was, though the user key has
// already been replaced.
int OcxMain::StartMonitor(platform::AdoConnection* connection, const QString& userKey)
{
    m_userKey = userKey;
    m_lastError.clear();
    if (!connection) {
        m_lastError = QStringLiteral("No database connection");
        return -1;
    }
    auto staff = connection->Execute(
        QStringLiteral("Select Agent_ID,EXTENSION,StaffName from Staff Where WORKSTATUS='ONLINE'"));
    if (staff->Failed()) {
        m_lastError = staff->Error();
        return -1;
    }
    m_grid->setRowCount(0);
    m_recordGuids.clear();
    m_names.clear();
    m_byExtension.clear();
    m_byAgent.clear();
    // Removing the old rows has just set this flag through rowsRemoved. The indexes are now as
    // empty as the grid, so nothing needs rebuilding.
    m_indexStale = false;
    m_knownRows = 0;
    m_dropped = 0;
    struct StaffRow
    {
        QString extension, agentId;
    };
    QList<StaffRow> rows;
    for (; !staff->Eof(); staff->MoveNext()) {
        const QString extension = staff->Fields(QStringLiteral("EXTENSION")).toString().trimmed();
        const QString agentId = staff->Fields(QStringLiteral("Agent_ID")).toString().trimmed();
        // Stored before the row may be skipped: ChangeAgent takes names from here, also for staff
        // who have no row of their own.
        m_names.insert(agentId, staff->Fields(QStringLiteral("StaffName")).toString());
        // One row per extension; the first staff row of an extension keeps it.
        if (extension.isEmpty() || m_byExtension.contains(extension))
            continue;
        // The size before the append is the row this extension will get, 0 for the first. Filling
        // the index already here also lets contains() detect a repeated extension.
        m_byExtension.add(extension, int(rows.size()));
        rows.append({extension, agentId});
    }
    // All rows at once: one insertion instead of one per row.
    m_grid->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        setCell(row, ColExtension, rows[row].extension);
        // Goes through setAgentCell because the agent index is not filled yet, unlike the
        // extension index.
        setAgentCell(row, rows[row].agentId);
        setCell(row, ColName, m_names.value(rows[row].agentId));
    }
    m_indexStale = false;
    // Rows above this number count as unknown extensions in ensureRow.
    m_knownRows = m_grid->rowCount();
    updateStatusLine();
    return 1;
}

void OcxMain::Activate()
{
    m_active = true;
    updateStatusLine();
}

void OcxMain::SetTelephonyReady(bool ready)
{
    m_telephonyReady = ready;
    updateStatusLine();
}

// The extension takes precedence; the agent ID is tried only when the extension is blank or has no
// row. Returns false and keeps the selection when neither is found.
bool OcxMain::LocateAgent(const QString& dn, const QString& agentId)
{
    int row = dn.trimmed().isEmpty() ? -1 : rowOfExtension(dn.trimmed());
    if (row < 0 && !agentId.trimmed().isEmpty())
        row = rowOfAgent(agentId.trimmed());
    if (row < 0)
        return false;
    m_grid->selectRow(row);
    m_grid->scrollToItem(m_grid->item(row, ColExtension));
    return true;
}

void OcxMain::AgentTimeout(const QString& agentId, int status)
{
    // An agent without a row is ignored. The mark stays in the cell until the next ChangeAgent for
    // that row empties it.
    const int row = rowOfAgent(agentId.trimmed());
    if (row >= 0)
        setCell(row, ColTimeout, text(ControlText::TimeoutCell).arg(status));
}

void OcxMain::ChangeAgent(const QString& extension, const QString& ani, int reportId, const QString& agentId,
                          const QString& /*reserved*/, const QString& dnis)
{
    if (extension.trimmed().isEmpty())
        return;
    // Gives -1 when the limit on unknown extensions is reached; the event is then dropped.
    const int row = ensureRow(extension.trimmed());
    if (row < 0)
        return;
    setAgentCell(row, agentId);
    setCell(row, ColName, m_names.value(agentId.trimmed()));
    setCell(row, ColAni, ani);
    setCell(row, ColDnis, dnis);
    setCell(row, ColReport, QString::number(reportId));
    // A code without a name is shown as its number: with the default English names 5 reads
    // "Talking", while 42 reads "42".
    setCell(row, ColStatus, m_reportNames.value(reportId, QString::number(reportId)));
    setCell(row, ColTimeout, QString());
}

void OcxMain::RecordAgent(const QString& agentId, int flag, const QString& channelId, const QString& ani,
                          const QString& dnis, const QString& recordGuid)
{
    // The agent may also be given by extension: "DN:(8001)" looks up extension 8001, anything else
    // is taken as an agent ID.
    static const QRegularExpression byExtension(QStringLiteral("^DN:\\((.*)\\)$"));
    const auto match = byExtension.match(agentId);
    const int row =
        match.hasMatch() ? rowOfExtension(match.captured(1).trimmed()) : rowOfAgent(agentId.trimmed());
    if (row < 0)
        return;
    // Empty numbers leave the cells as they are, so a recording event without them does not wipe
    // what ChangeAgent wrote.
    if (!ani.isEmpty())
        setCell(row, ColAni, ani);
    if (!dnis.isEmpty())
        setCell(row, ColDnis, dnis);
    if (flag != 0) {
        setCell(row, ColRecording, text(ControlText::RecordingCell).arg(channelId));
        // Filed under the extension, the key raiseEvaluate uses. The end of a recording clears the
        // cell but keeps this entry, so the last recording can still be evaluated.
        m_recordGuids.insert(cellText(row, ColExtension), recordGuid);
    } else {
        setCell(row, ColRecording, QString());
    }
}

int OcxMain::rowOfExtension(const QString& extension) const
{
    if (m_indexStale)
        rebuildIndex();
    int row = m_byExtension.first(extension);
    // A cell edit sends none of the signals that watchRowMoves listens to, so a hit is checked
    // against its cell. The full scan runs only on a mismatch.
    if (row >= 0 && cellText(row, ColExtension) != extension) {
        rebuildIndex(); // a cell was changed behind our back
        row = m_byExtension.first(extension);
    }
    return row;
}

int OcxMain::rowOfAgent(const QString& agentId) const
{
    if (agentId.isEmpty())
        return -1;
    if (m_indexStale)
        rebuildIndex();
    int row = m_byAgent.first(agentId);
    // Compared trimmed because setAgentCell writes the ID as received; otherwise an ID with
    // surrounding spaces would cause a rebuild at every lookup.
    if (row >= 0 && cellText(row, ColAgentId).trimmed() != agentId) {
        rebuildIndex();
        row = m_byAgent.first(agentId);
    }
    return row;
}

QString OcxMain::cellText(int row, Column column) const
{
    const QTableWidgetItem* cell = m_grid->item(row, column);
    return cell ? cell->text() : QString();
}

// False only when no row is current. The agent ID can still be empty, for a row whose agent is not
// known.
bool OcxMain::currentAgent(QString& agentId, QString& dn) const
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return false;
    agentId = cellText(row, ColAgentId);
    dn = cellText(row, ColExtension);
    return true;
}

void OcxMain::raiseTakeOver()
{
    QString agentId, dn;
    int result = 0;
    if (!currentAgent(agentId, dn))
        return;
    // The handler answers by writing to result, so it must run before the emit returns. When
    // nobody writes to it, the status line shows the initial 0.
    Q_EMIT TakeOverRequest(agentId, dn, result);
    showResult(ControlText::TakeOver, result);
}

void OcxMain::raiseHangUp()
{
    Q_EMIT HangUpRequest();
}

void OcxMain::raiseForceNotReady()
{
    QString agentId, dn;
    if (currentAgent(agentId, dn))
        Q_EMIT ForceNotReadyRequest(agentId, dn);
}

void OcxMain::raiseForceReady()
{
    QString agentId, dn;
    if (currentAgent(agentId, dn))
        Q_EMIT ForceReadyRequest(agentId, dn);
}

void OcxMain::raiseForceDisconnect()
{
    QString agentId, dn;
    int result = 0;
    if (!currentAgent(agentId, dn))
        return;
    Q_EMIT ForceDisconnectRequest(agentId, dn, result);
    showResult(ControlText::ForceDisconnect, result);
}

void OcxMain::raiseForceLogout()
{
    QString agentId, dn;
    int result = 0;
    if (!currentAgent(agentId, dn))
        return;
    Q_EMIT ForceLogoutRequest(agentId, dn, result);
    showResult(ControlText::ForceLogout, result);
}

void OcxMain::raiseListen()
{
    QString agentId, dn;
    int result = 1; // the handler only lowers it when listening failed
    if (!currentAgent(agentId, dn))
        return;
    Q_EMIT ListenRequest(agentId, dn, result);
    showResult(ControlText::Listen, result);
}

void OcxMain::raiseBargeIn()
{
    QString agentId, dn;
    int result = 0;
    if (!currentAgent(agentId, dn))
        return;
    Q_EMIT BargeInRequest(agentId, dn, result);
    showResult(ControlText::BargeIn, result);
}

void OcxMain::raiseRegister()
{
    // Passes on the present state, and a click does not change it: the menu entry and the status
    // line switch only when SetTelephonyReady is called.
    Q_EMIT RegisterRequest(m_telephonyReady);
}

void OcxMain::raiseMakeCall()
{
    const auto number = MessageBoxes::current().askText(this, text(ControlText::MakeCallTitle),
                                                        text(ControlText::MakeCallNumber), {});
    // A cancelled question and a blank number both end here without a signal. No row needs to be
    // selected.
    if (number && !number->trimmed().isEmpty())
        Q_EMIT MakeCallRequest(number->trimmed());
}

void OcxMain::raiseScreenView()
{
    QString agentId, dn;
    if (currentAgent(agentId, dn))
        Q_EMIT ScreenViewRequest(agentId, dn, QString());
}

void OcxMain::raiseEvaluate()
{
    QString agentId, dn;
    // Without a recording known for this extension the last argument is an empty string.
    if (currentAgent(agentId, dn))
        Q_EMIT EvaluateRequest(agentId, dn, QString(), m_recordGuids.value(dn));
}

// Replaces the registration text, for example with "Listen: 1", until the next updateStatusLine
// writes it again.
void OcxMain::showResult(ControlText operation, int result)
{
    m_statusLine->setText(QStringLiteral("%1: %2").arg(text(operation)).arg(result));
}

// Before registering, the session has no extension to act through: the operations are greyed
// rather than failing one by one.
void OcxMain::updateTelephonyActions()
{
    for (QAction* action : std::as_const(m_telephonyActions))
        action->setEnabled(m_telephonyReady);
    m_registerFirst->setVisible(!m_telephonyReady);
}

void OcxMain::updateStatusLine()
{
    updateTelephonyActions();
    m_registerAction->setText(text(m_telephonyReady ? ControlText::UnregisterCti : ControlText::RegisterCti));
    m_statusLine->setText(QStringLiteral("%1  %2").arg(
        text(m_telephonyReady ? ControlText::Registered : ControlText::NotRegistered), m_userKey));
}

int OcxMain::ensureRow(const QString& extension)
{
    const int existing = rowOfExtension(extension);
    if (existing >= 0)
        return existing;
    if (m_grid->rowCount() - m_knownRows >= m_unknownLimit) {
        dropNotification();
        return -1;
    }
    return appendRow(extension);
}

// Said once to the host, and to the debug output at 1, 10, 100, ... drops, so a flood shows its
// size without flooding the output.
void OcxMain::dropNotification()
{
    ++m_dropped;
    if (m_dropped == 1)
        Q_EMIT UnknownExtensionLimitReached(m_unknownLimit);
    qint64 power = 1;
    while (power < m_dropped)
        power *= 10;
    if (power == m_dropped)
        qWarning("OcxMain: %d rows for extensions not in the staff list; %lld notifications for "
                 "further extensions dropped",
                 m_unknownLimit, m_dropped);
}

int OcxMain::appendRow(const QString& extension)
{
    const int row = m_grid->rowCount();
    // Added at the end, so the rowsInserted handler does not mark the indexes stale and adding
    // this one key is enough.
    m_grid->insertRow(row);
    setCell(row, ColExtension, extension);
    m_byExtension.add(extension, row);
    return row;
}

// Agent IDs have to be written through here, as setCell alone leaves the index behind. The old ID
// is read from the cell first, because the write at the end destroys it. IDs that differ only in
// surrounding spaces leave the index alone.
void OcxMain::setAgentCell(int row, const QString& agentId)
{
    const QString before = cellText(row, ColAgentId).trimmed();
    const QString after = agentId.trimmed();
    if (before != after) {
        if (!before.isEmpty())
            m_byAgent.remove(before, row);
        if (!after.isEmpty())
            m_byAgent.add(after, row);
    }
    setCell(row, ColAgentId, agentId);
}

void OcxMain::setCell(int row, Column column, const QString& text)
{
    if (QTableWidgetItem* cell = m_grid->item(row, column)) {
        if (cell->text() != text) // an unchanged cell asks for no repaint
            cell->setText(text);
        return;
    }
    // The table takes ownership of the new item.
    m_grid->setItem(row, column, new QTableWidgetItem(text));
}

} // namespace platform
