/*
 * Sets up the break approval window and connects it to the auxiliary multicast group. The
 * constructor builds only the controls; Form_Load then fills the name dictionaries, lays out both
 * grids and creates the receiver, and InitMsg binds first the receiver and then the sender. From
 * there datagrams drive the window through AuxMsg_OnDataArrive, while the supervisor's clicks
 * reach it through the slots connected in buildControls. The grids' column positions follow
 * RequestColumn, so format strings, header lists and cell writers must change together.
 */
#include "monvista_cti/aux/FrmAux.h"

#include "host/ctihost/CtiConverter.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/controls/MessageBoxes.h"
#include "platform/controls/OcxView.h"
#include "platform/multicast/MulticastSender.h"
#include "platform/multicast/NotifyObject.h"
#include "platform/sql/AdoConnection.h"
#include "platform/widgets/WindowHandle.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

QString spaces(int count)
{
    return QString(count, QLatin1Char(' '));
}

// The request grid: staff ID and role group ID ride along hidden; the spaces set the widths.
QString requestFormat()
{
    return QStringLiteral("No.|StaffID|RoleGroupID|<申请时间") + spaces(14) + QStringLiteral("|<AgentID") +
           spaces(4) + QStringLiteral("|<姓名") + spaces(11) + QStringLiteral("|分机号") + spaces(19) +
           QStringLiteral("|<PositionID") + spaces(12) + QStringLiteral("|<登录组") + spaces(18) +
           QStringLiteral("|<原因") + spaces(45);
}

// The same columns as the request grid up to the role group, without a reason, so RequestColumn
// serves both grids.
QString timeoutFormat()
{
    return QStringLiteral("No.|StaffID|RoleGroupID|<超时时间") + spaces(14) + QStringLiteral("|<AgentID") +
           spaces(11) + QStringLiteral("|<姓名") + spaces(16) + QStringLiteral("|分机号") + spaces(24) +
           QStringLiteral("|<PositionID") + spaces(13) + QStringLiteral("|<登录组") + spaces(19);
}

// Header texts of columns 3 and up.
constexpr int kRequestHeaders[] = {113, 103, 104, 105, 106, 107, 108};
// One entry fewer than the request headers: entry i goes to column ColTime + i, so these six fill
// columns 3 to 8 and the seven above fill 3 to 9.
constexpr int kTimeoutHeaders[] = {113, 103, 104, 105, 106, 107};

// The format string comes first because it defines the columns; only then can the two ID columns
// be narrowed to nothing and the captions be replaced by resource texts. The hidden IDs must stay
// in the grid: showDetail and the staff ID searches read them from there.
void layoutGrid(platform::OcxView* grid, const QString& format, const int* headers, int headerCount)
{
    grid->setFormatString(format);
    grid->setColWidth(FrmAux::ColStaffId, 0);
    grid->setColWidth(FrmAux::ColRoleGroupId, 0);
    for (int i = 0; i < headerCount; ++i)
        grid->setTextMatrix(0, FrmAux::ColTime + i, Module1::LoadResString(headers[i]));
}

// Names an object for lookup by objectName and returns it, so creation and naming fit in one
// expression. A tag above 0 is the number of the control's resource text; 0 leaves the tag unset,
// which the detail boxes rely on because showDetail keeps row IDs in theirs.
template <typename T>
T* named(T* object, const char* name, int tag = 0)
{
    object->setObjectName(QLatin1String(name));
    if (tag > 0)
        Module1::setTag(object, QString::number(tag));
    return object;
}

} // namespace

// Touches neither database nor network, so a window can be constructed without either; Form_Load
// and InitMsg do that work.
FrmAux::FrmAux(std::shared_ptr<MonvistaCtiContext> context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("FrmAux"));
    setWindowTitle(QStringLiteral("小休审批"));
    // Kept above other windows whenever it is shown.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    buildControls();
    resize(820, 560);
}

FrmAux::~FrmAux() = default;

void FrmAux::buildControls()
{
    OcxView1 = named(new platform::OcxView(this), "OcxView1");
    OcxView2 = named(new platform::OcxView(this), "OcxView2");
    Label1 = named(new QLabel(QStringLiteral("小休超时"), this), "Label1", 116);
    CmdSend = named(new QPushButton(QStringLiteral("发送"), this), "CmdSend", 112);
    CmdHide = named(new QPushButton(QStringLiteral("隐藏"), this), "CmdHide", 118);
    CmdClear = named(new QPushButton(QStringLiteral("清空"), this), "CmdClear", 117);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CmdSend);
    buttons->addWidget(CmdHide);
    buttons->addWidget(CmdClear);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(OcxView1, 3);
    layout->addWidget(buildDetail());
    layout->addLayout(buttons);
    layout->addWidget(Label1);
    layout->addWidget(OcxView2, 2);

    // While m_editingList is set the rows are half written, so selection changes are ignored here;
    // updateRequestList calls OcxView1_SelChange itself once the row is complete.
    connect(OcxView1, &platform::OcxView::SelChange, this, [this] {
        if (!m_editingList)
            OcxView1_SelChange();
    });
    // The grid raises no selection event for the row already current, yet an answer from another
    // supervisor may have cleared the detail under it.
    connect(OcxView1, &QTableWidget::cellClicked, this, [this] {
        if (!m_editingList)
            OcxView1_Click();
    });
    connect(CmdSend, &QPushButton::clicked, this, &FrmAux::CmdSend_Click);
    connect(CmdHide, &QPushButton::clicked, this, &FrmAux::CmdHide_Click);
    connect(CmdClear, &QPushButton::clicked, this, &FrmAux::CmdClear_Click);
}

// Each field takes a pair of grid columns, label then box: logical column 1 puts its label in
// column 2 and its box in column 3. A span of 3 stretches the box of column 0 over columns 1 to 3.
// The box pointer is passed by reference so that the lambda fills the member itself.
QWidget* FrmAux::buildDetail()
{
    Fradetail = named(new QGroupBox(QStringLiteral("详细"), this), "Fradetail");
    auto* grid = new QGridLayout(Fradetail);
    auto addField = [this, grid](QLineEdit*& box, const char* name, const QString& caption, int tag,
                                 const char* labelName, int row, int col, int span = 1) {
        auto* label = named(new QLabel(caption, Fradetail), labelName, tag);
        box = named(new QLineEdit(Fradetail), name);
        box->setReadOnly(true);
        label->setBuddy(box);
        grid->addWidget(label, row, col * 2);
        grid->addWidget(box, row, col * 2 + 1, 1, span);
    };
    addField(TxtAgentID, "TxtAgentID", QStringLiteral("工号:"), 103, "lblAgentID", 0, 0);
    addField(TxtName, "TxtName", QStringLiteral("姓名:"), 104, "lblName", 0, 1);
    addField(TxtExt, "TxtExt", QStringLiteral("分机:"), 105, "lblExt", 1, 0);
    addField(TxtRoleGroup, "TxtRoleGroup", QStringLiteral("登录组:"), 107, "lblRoleGroup", 1, 1);
    addField(TxtResult, "TxtResult", QStringLiteral("原因:"), 108, "lblResult", 2, 0, 3);
    addField(TxtNotes, "TxtNotes", QStringLiteral("审批意见:"), 109, "lblNotes", 3, 0, 3);
    // The comment is the only field the supervisor types; the others mirror the selected row.
    TxtNotes->setReadOnly(false);

    Opt = named(new QRadioButton(QStringLiteral("允许小休"), Fradetail), "Opt", 110);
    OptRefuse = named(new QRadioButton(QStringLiteral("拒绝小休"), Fradetail), "OptRefuse", 111);
    // Allowing is preselected, so an answer sent without touching the options is an approval.
    Opt->setChecked(true);
    auto* options = new QHBoxLayout;
    options->addWidget(Opt);
    options->addWidget(OptRefuse);
    options->addStretch();
    grid->addLayout(options, 4, 1, 1, 3);
    return Fradetail;
}

void FrmAux::layoutRequestGrid()
{
    layoutGrid(OcxView1, requestFormat(), kRequestHeaders, int(std::size(kRequestHeaders)));
}

void FrmAux::layoutTimeoutGrid()
{
    layoutGrid(OcxView2, timeoutFormat(), kTimeoutHeaders, int(std::size(kTimeoutHeaders)));
}

// Reads key and text from the first two fields of each record. Without a connection, or when the
// query fails at once, the dictionary stays empty and lookups give empty names. For a duplicate
// key the first record wins.
void FrmAux::loadDictionary(QHash<QString, QString>& dictionary, const QString& sql)
{
    platform::AdoConnection* connection = m_context->connection();
    if (!connection)
        return;
    auto rs = connection->Execute(sql);
    for (; !rs->Failed() && !rs->Eof(); rs->MoveNext()) {
        const QString key = m_context->toText(rs->Field(0));
        if (!dictionary.contains(key))
            dictionary.insert(key, m_context->toText(rs->Field(1)));
    }
}

void FrmAux::Form_Load()
{
    if (m_loaded)
        return;
    // Set before the work starts, so a second call returns at once and the receiver is created and
    // connected only once.
    m_loaded = true;
    setWindowTitle(Module1::LoadResString(kCaptionText));
    if (host::CtiConverter* converter = m_context->converter())
        converter->AttachWindow(platform::handleOf(this));
    // Read once: the names are those of the staff online at load time, and an ID not found later
    // shows an empty name.
    loadDictionary(m_staffNames,
                   QStringLiteral("Select Staff_ID,StaffName from Staff Where workstatus='ONLINE' "));
    loadDictionary(m_roleGroupNames,
                   QStringLiteral("Select RoleGroup_ID,RoleGroupDescription from RoleGroup"));
    layoutRequestGrid();
    layoutTimeoutGrid();
    Module1::ApplyResourceTexts(this);
    AuxMsg = named(new platform::NotifyObject(this), "AuxMsg");
    connect(AuxMsg, &platform::NotifyObject::OnDataArrive, this,
            [this](const QByteArray& pbyte, int nSize, const QString& bstrSourceIP, quint16) {
                AuxMsg_OnDataArrive(pbyte, nSize, bstrSourceIP);
            });
}

// Loads the window first because AuxMsg exists only after Form_Load. Each failed step is logged,
// shown to the user and ends the call with -1; a sender that fails to bind does not stop the
// receiver already started.
qint32 FrmAux::InitMsg(const QString& vIP, qint32 vPort, const QVariant& vLocatePort)
{
    Form_Load();
    const QString port = QString::number(vPort);
    m_context->writeLine(QStringLiteral("Init IP :") + vIP + QStringLiteral(" Port:") + port +
                         QStringLiteral(" LocatePort:") + vLocatePort.toString());
    if (!AuxMsg->StartReceive(vIP, vPort, 0)) {
        m_context->writeLine(QStringLiteral("Init Failed"));
        showMessage(QStringLiteral("Bound Get Aux IP Port Faild IP:") + vIP + QStringLiteral(" Port:") +
                    port);
        return -1;
    }
    // Created only after the receiver is bound, and reused by later calls. Until then m_sender is
    // null, which sendAnswer checks for.
    if (!m_sender)
        m_sender = named(new platform::MulticastSender(this), "sender");
    if (!m_sender->StartSend(vIP, vPort, vLocatePort.toInt())) {
        m_context->writeLine(QStringLiteral("Init Failed"));
        showMessage(QStringLiteral("Bound Send Aux IP Port Faild IP:") + vIP + QStringLiteral(" Port:") +
                    port);
        return -1;
    }
    m_context->writeLine(QStringLiteral("Init Succ"));
    return 1;
}

void FrmAux::showMessage(const QString& text)
{
    platform::msgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::None, m_context->appTitle(), this);
}

void FrmAux::bringUp()
{
    show();
    raise();
}

void FrmAux::CmdHide_Click()
{
    // Rows counts the header, so 1 means an empty list. Waiting requests keep the window open;
    // listed time-outs do not.
    if (OcxView1->Rows() <= 1) {
        hide();
        return;
    }
    platform::msgBox(Module1::LoadResString(kCannotHideText), platform::MsgButtons::Ok,
                     platform::MsgIcon::Information, m_context->appTitle(), this);
}

void FrmAux::CmdClear_Click()
{
    // Clearing means laying the grid out afresh. The sender list is not touched here; syncSenders
    // fits it to the grid's row count at the next time-out.
    layoutTimeoutGrid();
}

// The caller owns the window and gets it even when binding failed: the result of InitMsg is not
// passed on, only its message box and log lines tell. InitMsg's own Form_Load call does nothing
// here, as the window is already loaded.
std::unique_ptr<FrmAux> FrmAux::open(std::shared_ptr<MonvistaCtiContext> context, const QString& auxIp,
                                     qint32 auxPort, qint32 auxLocalPort)
{
    auto window = std::make_unique<FrmAux>(std::move(context));
    window->Form_Load();
    window->InitMsg(auxIp, auxPort, auxLocalPort);
    window->hide();
    return window;
}
