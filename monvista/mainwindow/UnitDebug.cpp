/*
 * Button1 runs the query of the selected list row and appends the answer as text to Memo1, which
 * grows until Button2 clears it. The agent status dump takes its work numbers from m_workNos,
 * which the abstract dump fills, so it writes nothing until an abstract dump has succeeded in this
 * window. Button3 takes a separate path: it parses three numbers, packs them with TestMessage and
 * sends the result to the target agent. Both paths fetch the client on each click and end quietly
 * without one.
 */
#include "monvista/mainwindow/UnitDebug.h"

#include "host/orvclient/Untmsgdlg.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/status/Misc.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Upper limit, in characters, of the version text shown; left() returns a shorter text unchanged.
constexpr int kVersionLength = 21;

// A number the user typed; a failure is reported and stops the caller, so no command runs on a
// value the user did not give.
std::optional<qint32> toInteger(const QString& text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok);
    if (!ok) {
        ErrorDlg(NotAnIntegerText(text));
        return std::nullopt;
    }
    return value;
}

} // namespace

TFormDebug::TFormDebug(host::MonvistaContext* context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("FormDebug"));
    setWindowTitle(QStringLiteral("FormDebug"));
    resize(696, 480);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // The order counts: Button1Click switches on the row number, so a new or moved entry needs its
    // case changed there too.
    ListBox1->addItems({QStringLiteral("QuerySysStatus"), QStringLiteral("QueryTotalAgentAbstractEx"),
                        QStringLiteral("QueryAgentStatusEx2")});
    ListBox1->setFixedWidth(180);
    auto push = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in Edit1 or
        // Edit2 would then click one of them.
        b->setAutoDefault(false);
        return b;
    };
    Button1 = push(QStringLiteral("Button1"), QStringLiteral("执行"));
    Button2 = push(QStringLiteral("Button2"), QStringLiteral("清空"));
    Button3 = push(QStringLiteral("Button3"), QStringLiteral("Button3"));
    // The starting texts act as prompts. toInteger rejects both, so nothing is sent until each is
    // replaced by a number.
    Edit1 = new QLineEdit(QStringLiteral("WorkNo"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(QStringLiteral("MsgID"), this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* left = new QVBoxLayout;
    left->addWidget(ListBox1, 1);
    left->addWidget(Button1);
    left->addWidget(Button2);
    left->addWidget(Edit1);
    left->addWidget(Edit2);
    left->addWidget(Button3);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(Memo1, 1);

    connect(Button1, &QPushButton::clicked, this, &TFormDebug::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormDebug::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFormDebug::Button3Click);
}

void TFormDebug::line(const QString& text)
{
    Memo1->appendPlainText(text);
}

void TFormDebug::Button1Click()
{
    TOrvClient* client = host::orvClientOf(m_context);
    if (!client)
        return;
    // currentRow() is -1 while no row is current, which lands in the default case and does
    // nothing.
    switch (ListBox1->currentRow()) {
    case 0:
        DumpSysStatus(client);
        break;
    case 1:
        DumpAgentAbstracts(client);
        break;
    case 2:
        DumpAgentStatuses(client);
        break;
    default:
        break;
    }
}

void TFormDebug::Button2Click()
{
    Memo1->clear();
}

void TFormDebug::DumpSysStatus(TOrvClient* client)
{
    TDBCCC_SYSTEM_INFO info;
    if (!client->QuerySysStatus(info))
        return;
    const auto n = [](int v) { return QString::number(v); };
    line(QStringLiteral("当前CCS版本信息字符串   ：") + info.version().left(kVersionLength));
    line(QStringLiteral("当前系统中呼叫数目      ：") + n(info.callsInSystem()));
    line(QStringLiteral("当前系统中排队呼叫数目  ：") + n(info.queuedCalls()));
    line(QStringLiteral("当前系统中上班座席数目  ：") + n(info.agentsAtWork()));
    line(QStringLiteral("当前系统中通话人数      ：") + n(info.agentsTalking()));
    line(QStringLiteral("当前系统中示忙座席数目  ：") + n(info.busyAgents()));
    line(QStringLiteral("当前系统中空闲座席数目  ：") + n(info.idleAgents()));
    line(QStringLiteral("当前系统中配置的技能数目：") + n(info.configuredSkills()));
    line(QStringLiteral("当前系统中连接数目      ：") + n(info.connections()));
    line(QString());
}

void TFormDebug::DumpAgentAbstracts(TOrvClient* client)
{
    // A failed query leaves before m_workNos is cleared, so the numbers of the last good dump stay
    // usable for the status dump.
    if (!client->QueryTotalAgentAbstractEx())
        return;
    const int count = client->GetAgentAbstractNum();
    line(QStringLiteral("座席总数为： ") + QString::number(count));
    // Each dump replaces the kept numbers, so a second dump does not query agents twice.
    m_workNos.clear();
    for (int i = 0; i < count; ++i) {
        // Reading takes two steps: the index call picks the record, GetAgentAbstract hands it out.
        // An index that fails is skipped, so m_workNos can end up shorter than the printed total.
        if (!client->GetAgentAbstractByIdx(i))
            continue;
        const TDBCCC_AGENT_ABSTRACT a = client->GetAgentAbstract();
        line(QStringLiteral("座席工号: ") + QString::number(a.workNo()));
        line(QStringLiteral("电路号  : ") + QString::number(a.circuitNo()));
        line(QStringLiteral("座席类型: ") + QString::number(a.agentType()));
        line(QStringLiteral("工作组  : ") + QString::number(a.workGroup()));
        line(QStringLiteral("座席状态: ") + QString::number(a.status()));
        line(QString());
        m_workNos.push_back(a.workNo());
    }
    std::sort(m_workNos.begin(), m_workNos.end());
}

void TFormDebug::DumpAgentStatuses(TOrvClient* client)
{
    std::array<TAgentStatusRec, StatusPageSize> records;
    // Asks in pages of at most 100, the size of the records array. With 250 kept numbers, first is
    // 0, 100 and 200, and count is 100, 100 and 50.
    for (size_t first = 0; first < m_workNos.size(); first += StatusPageSize) {
        int count = int(std::min<size_t>(StatusPageSize, m_workNos.size() - first));
        // A failed page is passed over and the next one is still tried.
        if (!client->QueryAgentStatusEx2(count, m_workNos.data() + first, records.data()))
            continue;
        // The second bound keeps the index inside records, whatever count holds after the call.
        for (int i = 0; i < count && i < StatusPageSize; ++i) {
            line(QStringLiteral("座席工号: ") + QString::number(records[i].workNo()));
            line(QStringLiteral("座席状态: ") + QString::number(records[i].status()));
        }
    }
}

QByteArray TFormDebug::TestMessage(qint32 sender, qint32 target, qint32 messageId)
{
    // The fields sit at offsets 0, 4 and 8, in the same byte order on any machine. A messageId of
    // 258 gives the bytes 2, 1, 0, 0 from offset 8.
    QByteArray message(12, '\0');
    qToLittleEndian(sender, message.data());
    qToLittleEndian(target, message.data() + 4);
    qToLittleEndian(messageId, message.data() + 8);
    return message;
}

void TFormDebug::Button3Click()
{
    TOrvClient* client = host::orvClientOf(m_context);
    if (!client)
        return;
    // The client's own number is checked first, then the two fields. Each failure returns at once,
    // so a click shows at most one error dialog.
    const std::optional<qint32> sender = toInteger(client->GetWorkerNO());
    if (!sender)
        return;
    const std::optional<qint32> target = toInteger(Edit1->text());
    if (!target)
        return;
    const std::optional<qint32> messageId = toInteger(Edit2->text());
    if (!messageId)
        return;
    client->SendCcsMessage(*target, TestMessage(*sender, *target, *messageId));
}
