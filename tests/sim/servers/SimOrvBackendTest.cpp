#include "sim/servers/SimOrvBackend.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "platform/core/Ansi.h"
#include "platform/core/VariantArray.h"
#include "sim/db/SimPictures.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace sim;

qint64 morning()
{
    return QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch();
}

// The same suite runs on a temporary SQLite file and, when MONVISTA_TEST_PG names a server, on PostgreSQL.
class SimBackendTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QString url;
        if (QByteArray(GetParam()) == "postgres") {
            url = qEnvironmentVariable("MONVISTA_TEST_PG");
            if (url.isEmpty())
                GTEST_SKIP() << "MONVISTA_TEST_PG is not set";
        } else {
            url = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("centre.db"));
        }
        m_clock = std::make_shared<ManualClock>(morning());
        SimBackendOptions options;
        options.dbUrl = url;
        options.programDir = m_dir.path();
        options.clock = m_clock;
        options.tickMs = 0;
        m_backend = std::make_unique<SimOrvBackend>(options);
        ASSERT_TRUE(m_backend->isReady()) << m_backend->lastError().toStdString();
    }

    void steps(int seconds)
    {
        m_clock->advance(qint64(seconds) * 1000);
        m_backend->advance();
    }

    int rowsOf(const QString& sql, const QVariantList& params = {})
    {
        platform::DataPacket p;
        if (!m_backend->openBySql(QStringLiteral("ORVSC_SELFSQL"), sql, params, p))
            return -1;
        return int(p.rows.size());
    }

    QString firstValue(const QString& sql)
    {
        platform::DataPacket p;
        if (!m_backend->openBySql(QStringLiteral("ORVSC_SELFSQL"), sql, {}, p) || p.rows.isEmpty())
            return QStringLiteral("<none>");
        return p.rows.first().value(0).toString();
    }

    // First agent (work number) whose state satisfies pred.
    template <typename Pred>
    quint16 findAgent(Pred pred)
    {
        return m_backend->withModel([&](CallCentreModel& m) -> quint16 {
            for (int i = 0; i < m.agentCount(); ++i) {
                if (pred(m.agent(i)))
                    return m.topology().agents[i].workNo;
            }
            return 0;
        });
    }

    QTemporaryDir m_dir;
    std::shared_ptr<ManualClock> m_clock;
    std::unique_ptr<SimOrvBackend> m_backend;
};

TEST_P(SimBackendTest, SeedsEveryTableTheProductsRead)
{
    for (const QString& table : schemaTables()) {
        const int rows = rowsOf(QStringLiteral("select * from ") + table);
        EXPECT_GE(rows, 0) << table.toStdString();
        if (table != QLatin1String("T_WF_DOUBLESERVICEINFO") && table != QLatin1String("T_AuxLog")) {
            EXPECT_GT(rows, 0) << table.toStdString();
        }
    }
    // The products' own statements, as they send them.
    EXPECT_EQ(firstValue(QStringLiteral("select VersionNo from Evaluat_AgentFigureControl")),
              QStringLiteral("1"));
    EXPECT_EQ(firstValue(QStringLiteral("select Options from Evaluat_AgentFigureControl")),
              seatMapOptionsText());
    EXPECT_EQ(rowsOf(QStringLiteral("select ID, Name, Description, MapFile from Evaluat_AgentFigureCitys")),
              2);
    EXPECT_EQ(rowsOf(QStringLiteral("select ID, Name, Description, MapFile, PosX, PosY, CityID from "
                                    "Evaluat_AgentFigureOffices")),
              6);
    EXPECT_EQ(
        rowsOf(QStringLiteral("select IP, Description, PosX, PosY, OfficeID from Evaluat_AgentFigureSeats")),
        300);
    EXPECT_GT(rowsOf(QStringLiteral("SELECT ROLEID,ROLENAME FROM T_PM_ROLE")), 0);
    EXPECT_GT(rowsOf(QStringLiteral("SELECT ROLEID,IMAGENAME FROM EVALUAT_ROLEIMAGE")), 0);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT STAFFNO,ROLEID FROM T_PM_STAFFROLE")), 300);
    platform::DataPacket naming;
    ASSERT_TRUE(
        m_backend->openBySql(QStringLiteral("ORVSC_SELFSQL"),
                             QStringLiteral("select Class, ID, ParamValues from T_Pub_SystemParam t where "
                                            "t.Class = 'ORVSC' and t.id = 92"),
                             {}, naming));
    ASSERT_EQ(naming.rows.size(), 1);
    EXPECT_EQ(naming.rows[0].value(2).toString(), QStringLiteral("Y"));
    // The seat map shows status pictures: the monitor reads this parameter as a number, and
    // anything but a non-zero one (a "Y" too) means drawn colours.
    bool numeric = false;
    const int disType =
        m_backend->getSysParam(QStringLiteral("ORVSC"), QStringLiteral("125")).toInt(&numeric);
    EXPECT_TRUE(numeric && disType != 0);
    EXPECT_EQ(m_backend->getSysParam(QStringLiteral("QC"), QStringLiteral("6")), QStringLiteral("Y"));
    EXPECT_EQ(m_backend->getSysParam(QStringLiteral("QC"), QStringLiteral("x")), QString());
    EXPECT_EQ(
        rowsOf(QStringLiteral("select BASESERIALNO from T_WF_DOUBLESERVICEINFO where NEWSERIALNO = 'a''b'")),
        0);
    EXPECT_EQ(firstValue(QStringLiteral("SELECT  PARAMETERVALUE From SYSC_PARAMETER Where "
                                        "ltrim(rtrim(upper(PARAMETER_ID)))='AUXLMT'")),
              QStringLiteral("1"));
    EXPECT_GT(rowsOf(QStringLiteral("Select Agent_ID,EXTENSION from Staff Where WORKSTATUS='ONLINE'")), 250);
    EXPECT_GT(rowsOf(QStringLiteral("Select RoleGroup_ID,RoleGroupDescription from RoleGroup")), 0);
    EXPECT_EQ(
        rowsOf(QStringLiteral("select HostIP from Online_Login where Agent_id = ? and Project_ID = '------'"),
               {QStringLiteral("1001")}),
        m_backend->withModel([](CallCentreModel& m) { return m.topology().agents[0].onDuty ? 1 : 0; }));

    platform::DataPacket orga, groups;
    ASSERT_TRUE(m_backend->openByServerFlag(QStringLiteral("ORVSC_AG_SELCITY"), QString(), orga));
    EXPECT_GE(orga.fieldIndex(QStringLiteral("OrgaName")), 0);
    EXPECT_FALSE(orga.rows.isEmpty());
    ASSERT_TRUE(m_backend->getPublicData(QStringLiteral("WorkGroup"), groups));
    EXPECT_EQ(groups.fieldNames, (QStringList{QStringLiteral("ID"), QStringLiteral("Name")}));
    EXPECT_FALSE(m_backend->getPublicData(QStringLiteral("Nothing"), groups));

    for (int status = 1; status <= 11; ++status)
        EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("Image/AgentStatus%1.bmp").arg(status))));
    m_backend->withModel([this](CallCentreModel& m) {
        for (const SimOffice& o : m.topology().offices) {
            const QString path = storedNameToPath(o.mapFile, m_dir.path());
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
            EXPECT_EQ(QFileInfo(path).suffix() == QLatin1String("jpg"), o.jpeg);
        }
        return 0;
    });
}

TEST_P(SimBackendTest, SqlPassThroughRunsOneSelectWithBoundValues)
{
    const QString staff = QStringLiteral("select StaffName from Staff");
    const int before = rowsOf(staff);
    ASSERT_GT(before, 0);
    platform::DataPacket p;
    const QString flag = QStringLiteral("ORVSC_SELFSQL");
    EXPECT_FALSE(m_backend->openBySql(flag, QStringLiteral("delete from Staff"), {}, p));
    EXPECT_FALSE(m_backend->openBySql(flag, QStringLiteral("select 1; delete from Staff"), {}, p));
    EXPECT_FALSE(m_backend->openBySql(QStringLiteral("OTHER"), staff, {}, p));
    EXPECT_FALSE(m_backend->openBySql(flag, QStringLiteral("select * from NoSuchTable"), {}, p));
    EXPECT_EQ(rowsOf(staff), before);
    EXPECT_EQ(
        rowsOf(QStringLiteral("select StaffName from Staff where Agent_ID = ?"), {QStringLiteral("1001")}),
        1);
    EXPECT_EQ(rowsOf(QStringLiteral("select StaffName from Staff where Agent_ID = ?"),
                     {QStringLiteral("1001' or '1'='1")}),
              0);
    EXPECT_EQ(rowsOf(QStringLiteral("select ';' as x from Staff where Agent_ID = '1001';")), 1);

    // The role-picture batch: all or nothing.
    const QString images = QStringLiteral("SELECT ROLEID,IMAGENAME FROM EVALUAT_ROLEIMAGE");
    const int imagesBefore = rowsOf(images);
    QList<host::SqlStatement> failing = {{QStringLiteral("delete from EVALUAT_ROLEIMAGE"), {}},
                                         {QStringLiteral("insert into NoSuchTable values (1)"), {}}};
    EXPECT_FALSE(m_backend->commonMultiSql(flag, failing, true));
    EXPECT_EQ(rowsOf(images), imagesBefore);
    QList<host::SqlStatement> batch = {
        {QStringLiteral("delete from EVALUAT_ROLEIMAGE"), {}},
        {QStringLiteral("insert into EVALUAT_ROLEIMAGE (ROLEID, IMAGENAME) values ('1', 'it''s')"), {}},
        {QStringLiteral("insert into EVALUAT_ROLEIMAGE (ROLEID, IMAGENAME) values (?, ?)"),
         {QStringLiteral("2"), QStringLiteral("3")}}};
    EXPECT_TRUE(m_backend->commonMultiSql(flag, batch, true));
    EXPECT_EQ(rowsOf(images), 2);
    EXPECT_EQ(rowsOf(QStringLiteral("select ROLEID from EVALUAT_ROLEIMAGE where IMAGENAME = ?"),
                     {QStringLiteral("it's")}),
              1);
}

// The status records carry the model's agents byte for byte at the host's offsets.
TEST_P(SimBackendTest, StatusRecordsAreByteExact)
{
    steps(120);
    std::vector<TAgentStatusRec> records;
    ASSERT_TRUE(m_backend->queryAgentStatusEx2({1001, 1002, 65000, 1003}, records));
    ASSERT_EQ(records.size(), 3u) << "no record for an unknown work number";
    m_backend->withModel([&](CallCentreModel& m) {
        for (const TAgentStatusRec& rec : records) {
            const QByteArray b = rec.toByteArray();
            EXPECT_EQ(b.size(), 176);
            auto u16 = [&b](int off) { return qFromLittleEndian<quint16>(b.constData() + off); };
            auto u32 = [&b](int off) { return qFromLittleEndian<quint32>(b.constData() + off); };
            const int i = m.agentIndexOf(u16(4));
            if (i < 0) {
                ADD_FAILURE() << "record of an unknown agent";
                continue;
            }
            const SimAgentProfile& p = m.topology().agents[i];
            const AgentState& a = m.agent(i);
            const QByteArray name = platform::Ansi::encode(p.name);
            EXPECT_EQ(b.mid(6, name.size()), name);
            EXPECT_EQ(b.at(6 + name.size()), '\0');
            EXPECT_EQ(u16(29), m.topology().workGroups[p.workGroup].id);
            EXPECT_EQ(u16(100), a.status);
            EXPECT_EQ(u32(102), m.secondsInStatus(i));
            const AgentCounters& c = a.counters;
            const std::pair<int, quint32> u16Fields[] = {
                {110, c.hold},           {112, c.answered},     {116, c.outgoing},
                {118, c.transfers},      {120, c.transfersOut}, {124, c.internalCalls},
                {126, c.longUnanswered}, {128, c.busy},         {130, c.idle},
                {132, c.leave},          {134, c.overLeave},    {148, c.endedByAgent}};
            for (const auto& [off, value] : u16Fields)
                EXPECT_EQ(u16(off), value) << "offset " << off;
            EXPECT_EQ(u32(136), c.leaveSecs);
            EXPECT_EQ(u32(144), c.overLeaveSecs);
            EXPECT_EQ(u32(150), c.talkSecs);
        }
        return 0;
    });
    QList<quint16> tooMany;
    for (int k = 0; k < 101; ++k)
        tooMany.append(quint16(1001 + k));
    EXPECT_FALSE(m_backend->queryAgentStatusEx2(tooMany, records));
    EXPECT_TRUE(m_backend->queryAgentStatusEx2({}, records));
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(m_backend->queryAgentIPAddress(65000), QString());
}

TEST_P(SimBackendTest, SupervisorOperationsChangeTheAgent)
{
    struct Case
    {
        const char* name;
        bool (*pick)(const AgentState&);
        bool (SimOrvBackend::*op)(const QString&);
        quint16 expected;
    };
    const Case cases[] = {
        {"force idle on a break", [](const AgentState& a) { return isOnBreak(a.status); },
         &SimOrvBackend::doCcsForceFree, StatusIdle},
        {"force busy when idle", [](const AgentState& a) { return a.status == StatusIdle; },
         &SimOrvBackend::doCcsForceBusy, StatusBusy},
        {"force out when talking", [](const AgentState& a) { return a.status == StatusTalking; },
         &SimOrvBackend::doCcsForceOut, StatusNotSignedIn},
    };
    for (const Case& c : cases) {
        const quint16 workNo = findAgent(c.pick);
        ASSERT_NE(workNo, 0) << c.name;
        EXPECT_TRUE((m_backend.get()->*c.op)(QString::number(workNo))) << c.name;
        steps(1);
        std::vector<TAgentStatusRec> records;
        ASSERT_TRUE(m_backend->queryAgentStatusEx2({workNo}, records));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].status(), c.expected) << c.name;
    }
    const quint16 out = findAgent([](const AgentState& a) { return a.status == StatusNotSignedIn; });
    ASSERT_NE(out, 0);
    for (const QString& bad :
         {QString::number(out), QStringLiteral("65000"), QStringLiteral("abc"), QString()}) {
        EXPECT_FALSE(m_backend->doCcsForceFree(bad)) << bad.toStdString();
        EXPECT_FALSE(m_backend->doCcsForceBusy(bad)) << bad.toStdString();
        EXPECT_FALSE(m_backend->doCcsForceOut(bad)) << bad.toStdString();
        EXPECT_EQ(m_backend->callInnerEx(bad), 0);
    }
    EXPECT_FALSE(m_backend->monitorPhone(out));
    EXPECT_TRUE(m_backend->releaseCall()) << "a free line has nothing to release";
}

// Hanging up releases the line that is held; a free line has nothing to release and no release event.
TEST_P(SimBackendTest, ReleasingTheLineSucceedsAlsoWhenItIsFree)
{
    TOrvClient client;
    int releases = 0;
    QObject::connect(&client, &TOrvClient::OnReleaseSuccess, &client, [&](TOrvClient*) { ++releases; });
    ASSERT_FALSE(m_backend->getIsTalking());
    EXPECT_TRUE(m_backend->releaseCall());
    EXPECT_EQ(releases, 0);
    const quint16 talking = findAgent([](const AgentState& a) { return a.status == StatusTalking; });
    ASSERT_NE(talking, 0);
    ASSERT_TRUE(m_backend->monitorPhone(talking));
    EXPECT_TRUE(m_backend->releaseCall());
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(m_backend->releaseCall());
    EXPECT_EQ(releases, 1);
}

QByteArray qcRequest(qint32 from, qint32 target, qint32 code = 301)
{
    QByteArray m(12, '\0');
    qToLittleEndian(from, m.data());
    qToLittleEndian(target, m.data() + 4);
    qToLittleEndian(code, m.data() + 8);
    return m;
}

// A QC request reaches the agent's desktop, whose answers arrive as host messages on a TOrvClient.
TEST_P(SimBackendTest, QcRequestIsAnsweredThroughTheClient)
{
    TOrvClient client;
    QList<QByteArray> messages;
    int releases = 0;
    QObject::connect(&client, &TOrvClient::OnReceiveMessage, &client,
                     [&](TOrvClient*, int, const QByteArray& data) { messages.append(data); });
    QObject::connect(&client, &TOrvClient::OnReleaseSuccess, &client, [&](TOrvClient*) { ++releases; });
    const qint32 me = m_backend->getWorkerNo().toInt();
    EXPECT_FALSE(m_backend->sendCcsMessage(1001, qcRequest(me, 1002))) << "target field must match";
    EXPECT_FALSE(m_backend->sendCcsMessage(1001, qcRequest(me, 1001).left(8)));
    EXPECT_FALSE(m_backend->sendCcsMessage(65000, qcRequest(me, 65000)));

    bool answered = false;
    for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
        const quint16 target = findAgent([](const AgentState& a) {
            return a.status == StatusTalking && a.call == CallKind::Inbound && a.qc == QcState::None;
        });
        ASSERT_NE(target, 0);
        ASSERT_TRUE(m_backend->sendCcsMessage(target, qcRequest(me, target)));
        messages.clear();
        for (int t = 0; t < 1800 && (messages.isEmpty() || messages.size() < 3); ++t) {
            steps(1);
            if (messages.size() == 1 && !m_backend->getIsTalking()) {
                ASSERT_TRUE(m_backend->monitorPhone(target));
            }
        }
        if (messages.isEmpty())
            continue; // this desktop did not answer
        ASSERT_EQ(messages.size(), 3);
        const quint32 ids[] = {303, 304, 305};
        for (int k = 0; k < 3; ++k) {
            const QByteArray& m = messages[k];
            ASSERT_EQ(m.size(), 30);
            EXPECT_EQ(qFromLittleEndian<quint32>(m.constData()), target);
            EXPECT_EQ(qFromLittleEndian<quint32>(m.constData() + 8), ids[k]);
            EXPECT_EQ(m.mid(12, 18), messages[0].mid(12, 18)) << "one call, one serial number";
            EXPECT_FALSE(m.mid(12, 18).contains('\0'));
        }
        EXPECT_EQ(releases, 1) << "the listening leg ended with the call";
        EXPECT_FALSE(m_backend->getIsTalking());
        answered = true;
    }
    EXPECT_TRUE(answered);
}

TEST_P(SimBackendTest, StoredProceduresAnswerAsTheHostDoes)
{
    QVariant result;
    ASSERT_TRUE(m_backend->storeProcedure(QStringLiteral("ORVSC_P_QC_GETCANEVTSTAFF"),
                                          m_backend->getWorkerNo(), result));
    platform::DataPacket staff = platform::dataPacketFrom(platform::varArrayGet(result, 3));
    EXPECT_EQ(staff.rows.size(), 300);
    EXPECT_GE(staff.fieldIndex(QStringLiteral("CCSWorkNo")), 0);
    ASSERT_TRUE(m_backend->storeProcedure(QStringLiteral("ORVSC_P_QC_GETCANEVTSTAFF"), QStringLiteral("999"),
                                          result));
    EXPECT_TRUE(platform::dataPacketFrom(platform::varArrayGet(result, 3)).rows.isEmpty());

    ASSERT_TRUE(m_backend->storeProcedure(QStringLiteral("ORVSC_P_QC_ONLINEAUTOGETWORKNO"),
                                          m_backend->getWorkerNo(), result));
    EXPECT_EQ(platform::varArrayGet(result, 2).toString(), QStringLiteral("0"));
    const platform::DataPacket now = platform::dataPacketFrom(platform::varArrayGet(result, 5));
    ASSERT_FALSE(now.rows.isEmpty());
    EXPECT_LE(now.rows.size(), 20);
    for (const QVariantList& row : now.rows)
        EXPECT_FALSE(m_backend->queryAgentIPAddress(row.value(0).toInt()).isEmpty()) << "signed in";
    ASSERT_TRUE(m_backend->storeProcedure(QStringLiteral("ORVSC_P_QC_ONLINEAUTOGETWORKNO"),
                                          QStringLiteral("x"), result));
    EXPECT_NE(platform::varArrayGet(result, 2).toString(), QStringLiteral("0"));
    EXPECT_FALSE(platform::varArrayGet(result, 3).toString().isEmpty());
    EXPECT_FALSE(m_backend->storeProcedure(QStringLiteral("NO_SUCH_PROC"), QString(), result));
}

// Every desktop's evaluation request is recorded; over days of them only the latest stay.
TEST_P(SimBackendTest, KeepsOnlyTheLatestEvaluationRequests)
{
    const int sent = SimOrvBackend::kDllCallsKept + 40;
    for (int i = 0; i < sent; ++i) {
        QVariant out;
        EXPECT_TRUE(
            m_backend->callDll(QStringLiteral("Gradewell.dll"), platform::varArrayOf({i}), out, false));
    }
    const QList<DllCall> calls = m_backend->dllCalls();
    ASSERT_EQ(calls.size(), SimOrvBackend::kDllCallsKept);
    EXPECT_EQ(platform::varArrayGet(calls.first().in, 0).toInt(), sent - SimOrvBackend::kDllCallsKept);
    EXPECT_EQ(platform::varArrayGet(calls.last().in, 0).toInt(), sent - 1);
}

TEST_P(SimBackendTest, HotlineRowsForToday)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(morning()).date();
    const QString range = today.toString(QStringLiteral("yyyy-MM-dd")) + u'~' +
                          today.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    for (const QString& flag :
         {QStringLiteral("ORV3_AM_GETSTATBYRNO0"), QStringLiteral("ORV3_AM_GETSTATBYRNO1")}) {
        platform::DataPacket p;
        ASSERT_TRUE(m_backend->openByServerFlag(flag, range, p));
        ASSERT_EQ(p.rows.size(), 21) << "half hours from midnight to 10:00";
        ASSERT_GE(p.fieldNames.size(), 9);
        quint64 offered = 0;
        for (const QVariantList& row : p.rows) {
            EXPECT_EQ(row.value(0).toDateTime().date(), today);
            for (int col : {1, 4, 7})
                EXPECT_GE(row.value(col).toUInt(), row.value(col + 1).toUInt()) << "answered <= offered";
            EXPECT_EQ(row.value(1).toUInt(), row.value(4).toUInt() + row.value(7).toUInt());
            offered += row.value(1).toUInt();
        }
        EXPECT_GT(offered, 0u);
        ASSERT_TRUE(m_backend->openByServerFlag(flag, QStringLiteral("2020-01-01~2020-01-02"), p));
        EXPECT_TRUE(p.rows.isEmpty());
        EXPECT_FALSE(m_backend->openByServerFlag(flag, QStringLiteral("garbage"), p));
    }
}

TEST_P(SimBackendTest, SkillQueueBufferHoldsTheListsBackToBack)
{
    steps(60);
    QList<int> ids;
    ASSERT_TRUE(m_backend->queryAcdIds(ids));
    ASSERT_FALSE(ids.isEmpty());
    for (int id : ids) {
        QByteArray buffer;
        ASSERT_TRUE(m_backend->querySkillQueueStat(id, buffer));
        ASSERT_EQ(buffer.size(), kSkillQueueBufferSize);
        TSkillQueueStat stat;
        stat.assign(buffer.mid(kSkillQueueStatOffset, 62));
        int offset = kSkillQueueStatOffset + 62;
        QList<QList<quint16>> lists;
        for (int k = 0; k < 6; ++k) {
            QList<quint16> list;
            for (quint32 j = 0; j < stat.listLength(k); ++j, offset += 2)
                list.append(qFromLittleEndian<quint16>(buffer.constData() + offset));
            lists.append(list);
        }
        EXPECT_EQ(stat.signedInAgents(), quint32(lists[0].size()));
        EXPECT_EQ(stat.idleAgents(), quint32(lists[2].size()));
        for (int k = 1; k < 6; ++k) {
            for (quint16 w : lists[k])
                EXPECT_TRUE(lists[0].contains(w)) << "every listed agent is signed in to the skill";
        }
        EXPECT_TRUE(buffer.mid(offset).count('\0') == buffer.size() - offset);
        TSkillInfoEx info;
        ASSERT_TRUE(m_backend->querySkillInfo(id, info));
        EXPECT_FALSE(info.skillName().isEmpty());
    }
    QByteArray buffer;
    EXPECT_FALSE(m_backend->querySkillQueueStat(-5, buffer));
}

// The data thread queries while the user-interface thread steps the centre and reads the database.
TEST_P(SimBackendTest, DataThreadAndUiThreadTogether)
{
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0}, failures{0};
    std::thread data([&] {
        while (!stop) {
            std::vector<TAgentStatusRec> records;
            QList<quint16> batch;
            for (int k = 0; k < 100; ++k)
                batch.append(quint16(1001 + k));
            if (!m_backend->queryAgentStatusEx2(batch, records) || records.size() != 100)
                ++failures;
            QByteArray buffer;
            TDBCCC_SYSTEM_INFO sys;
            if (!m_backend->querySkillQueueStat(101, buffer) || !m_backend->querySysStatus(sys))
                ++failures;
            platform::DataPacket p;
            if (!m_backend->openBySql(QStringLiteral("ORVSC_SELFSQL"),
                                      QStringLiteral("select IP from Evaluat_AgentFigureSeats"), {}, p) ||
                p.rows.size() != 300)
                ++failures;
            ++passes;
        }
    });
    for (int t = 0; t < 300; ++t) {
        steps(1);
        m_backend->getIsTalking();
        EXPECT_EQ(rowsOf(QStringLiteral("select ID from Evaluat_AgentFigureOffices")), 6);
    }
    while (passes < 3)
        std::this_thread::yield();
    stop = true;
    data.join();
    EXPECT_EQ(failures.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, SimBackendTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

TEST(SimDatabaseUrl, ParsesBothEngines)
{
    const DbUrl pg = parseDbUrl(QStringLiteral("postgresql://monvista:secret@127.0.0.1:55432/postgres"));
    EXPECT_TRUE(pg.isPostgres());
    EXPECT_EQ(pg.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(pg.port, 55432);
    EXPECT_EQ(pg.user, QStringLiteral("monvista"));
    EXPECT_EQ(pg.database, QStringLiteral("postgres"));
    EXPECT_FALSE(pg.displayText().contains(QStringLiteral("secret")));
    const DbUrl file = parseDbUrl(QStringLiteral("sqlite:/tmp/x.db"));
    EXPECT_EQ(file.driver, QStringLiteral("QSQLITE"));
    EXPECT_EQ(file.database, QStringLiteral("/tmp/x.db"));
    EXPECT_EQ(parseDbUrl(QStringLiteral("/tmp/y.db")).database, QStringLiteral("/tmp/y.db"));
    EXPECT_FALSE(parseDbUrl(QStringLiteral("mysql://h/db")).isValid());
    EXPECT_FALSE(parseDbUrl(QString()).isValid());
    EXPECT_TRUE(isSingleSelect(QStringLiteral("  select 1 ;  ")));
    EXPECT_FALSE(isSingleSelect(QStringLiteral("select 1; select 2")));
    EXPECT_FALSE(isSingleSelect(QStringLiteral("update Staff set StaffName = 'x'")));
    EXPECT_TRUE(isSingleSelect(QStringLiteral("select 'a;b' from t")));
}

// The database holds the viewer password: created owner-only, and an older readable file is tightened.
TEST(SimDatabaseFile, IsOwnerOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fresh = dir.filePath(QStringLiteral("fresh.db"));
    const QString older = dir.filePath(QStringLiteral("older.db"));
    QFile file(older);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
    constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& path : {fresh, older}) {
        SimBackendOptions options;
        options.dbUrl = QStringLiteral("sqlite:") + path;
        options.programDir = dir.path();
        options.clock = std::make_shared<ManualClock>(morning());
        options.tickMs = 0;
        {
            SimOrvBackend backend(options);
            ASSERT_TRUE(backend.isReady()) << backend.lastError().toStdString();
        }
        const QFileDevice::Permissions mode = QFileInfo(path).permissions();
        EXPECT_EQ(mode & kOthers, QFileDevice::Permissions()) << path.toStdString();
        EXPECT_EQ(mode & kOwnerOnly, kOwnerOnly) << path.toStdString();
    }
}

// A database file that is damaged: the backend refuses to start and says why, and the file stays
// as it was (nothing is seeded over what may still be recovered).
TEST(SimDatabaseFile, ADamagedFileIsReportedAndLeftAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.db"));
    auto optionsFor = [&](const QString& path) {
        SimBackendOptions options;
        options.dbUrl = QStringLiteral("sqlite:") + path;
        options.config.agents = 40;
        options.clock = std::make_shared<ManualClock>(morning());
        options.tickMs = 0;
        return options;
    };
    {
        SimOrvBackend seeded(optionsFor(good));
        ASSERT_TRUE(seeded.isReady()) << seeded.lastError().toStdString();
    }
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    ASSERT_GT(whole.size(), 16 * 4096);
    QByteArray scrambled = whole;
    for (qsizetype i = 4096; i < scrambled.size(); i += 97)
        scrambled[i] = char(scrambled[i] ^ 0x5A);
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"not a database at all", QByteArray(64 * 1024, 'x')},
        {"cut to its first page", whole.left(4096)},
        {"cut in half", whole.left(whole.size() / 2)},
        {"pages scrambled", scrambled},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("damaged%1.db").arg(++n));
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(c.bytes);
        damaged.close();
        {
            SimOrvBackend backend(optionsFor(path));
            EXPECT_FALSE(backend.isReady()) << c.what;
            EXPECT_TRUE(
                backend.lastError().startsWith(QStringLiteral("sqlite:") + path + QStringLiteral(": ")))
                << c.what << ": " << backend.lastError().toStdString();
            platform::DataPacket p;
            EXPECT_FALSE(
                backend.openBySql(QStringLiteral("ORVSC_SELFSQL"), QStringLiteral("SELECT 1"), {}, p))
                << c.what;
        }
        ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
        EXPECT_TRUE(damaged.readAll() == c.bytes) << c.what << ": the damaged file was written to";
        damaged.close();
    }
}

// The PostgreSQL server drops the backend's connection in the middle of a pass: that call fails,
// the next one works on a new connection, and what was written before is still there.
TEST(SimDatabaseServer, AConnectionCutMidPassIsOpenedAfresh)
{
    const QString url = qEnvironmentVariable("MONVISTA_TEST_PG");
    if (url.isEmpty())
        GTEST_SKIP() << "MONVISTA_TEST_PG is not set";
    QTemporaryDir dir;
    SimBackendOptions options;
    options.dbUrl = url;
    options.programDir = dir.path();
    options.clock = std::make_shared<ManualClock>(morning());
    options.tickMs = 0;
    SimOrvBackend backend(options);
    ASSERT_TRUE(backend.isReady()) << backend.lastError().toStdString();
    const QString flag = QStringLiteral("ORVSC_SELFSQL");
    const QString marker = QStringLiteral("cut-") + QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(backend.commonMultiSql(
        flag,
        {{QStringLiteral("INSERT INTO T_WF_DOUBLESERVICEINFO (NEWSERIALNO, BASESERIALNO) VALUES (?, ?)"),
          {marker, QStringLiteral("before")}}},
        true));
    platform::DataPacket p;
    ASSERT_TRUE(backend.openBySql(flag, QStringLiteral("SELECT pg_backend_pid()"), {}, p));
    ASSERT_EQ(p.rows.size(), 1);
    const int pid = p.rows.first().value(0).toInt();

    ASSERT_TRUE(openDatabase(parseDbUrl(url), QStringLiteral("cutter"), nullptr));
    {
        QSqlQuery cut(QSqlDatabase::database(QStringLiteral("cutter")));
        ASSERT_TRUE(cut.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)));
    }
    QSqlDatabase::database(QStringLiteral("cutter")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("cutter"));

    const QString select =
        QStringLiteral("SELECT BASESERIALNO FROM T_WF_DOUBLESERVICEINFO WHERE NEWSERIALNO = ?");
    EXPECT_FALSE(backend.openBySql(flag, select, {marker}, p)) << "the cut connection answered";
    EXPECT_FALSE(backend.lastError().isEmpty());
    ASSERT_TRUE(backend.openBySql(flag, select, {marker}, p)) << backend.lastError().toStdString();
    ASSERT_EQ(p.rows.size(), 1);
    EXPECT_EQ(p.rows.first().value(0).toString(), QStringLiteral("before"));
    EXPECT_TRUE(backend.commonMultiSql(
        flag, {{QStringLiteral("DELETE FROM T_WF_DOUBLESERVICEINFO WHERE NEWSERIALNO = ?"), {marker}}},
        true));
}

} // namespace

namespace {

// Pictures are drawn once per centre: a warm start draws nothing, a missing one is drawn alone,
// another centre draws them all anew.
TEST(SimPictures, FloorPlansAreDrawnOnlyWhenMissingOrStale)
{
    QTemporaryDir dir;
    SimConfig config;
    config.agents = 120;
    const Topology topology = buildTopology(config);
    const int all = int(topology.offices.size() + topology.cities.size());
    ASSERT_GT(topology.offices.size(), 1);
    QString error;
    int drawn = -1;
    ASSERT_TRUE(writeFloorPlans(topology, "centre A", dir.path(), &error, &drawn)) << error.toStdString();
    EXPECT_EQ(drawn, all);
    const QString first = storedNameToPath(topology.offices[0].mapFile, dir.path());
    const QString second = storedNameToPath(topology.offices[1].mapFile, dir.path());
    const auto sizeOf = [](const QString& path) { return QFileInfo(path).size(); };
    ASSERT_GT(sizeOf(first), 0);

    {
        QFile marked(second); // a file the next warm start must leave as it is
        ASSERT_TRUE(marked.open(QIODevice::WriteOnly | QIODevice::Truncate));
        marked.write("kept");
    }
    ASSERT_TRUE(writeFloorPlans(topology, "centre A", dir.path(), &error, &drawn));
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(sizeOf(second), 4);

    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(writeFloorPlans(topology, "centre A", dir.path(), &error, &drawn));
    EXPECT_EQ(drawn, 1);
    EXPECT_GT(sizeOf(first), 0);
    EXPECT_EQ(sizeOf(second), 4);

    ASSERT_TRUE(writeFloorPlans(topology, "centre B", dir.path(), &error, &drawn));
    EXPECT_EQ(drawn, all);
    EXPECT_GT(sizeOf(second), 4);
}

} // namespace
