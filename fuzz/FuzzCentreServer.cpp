// What the shared centre reads from a desktop. Most inputs are a sequence of the session's slots
// with arguments decoded from the input and converted to each slot's types as the remote-objects
// adapter converts them, called on a real session over the simulated centre and its SQLite file
// (both made once). The session must answer nothing before a sign-in, never sign in with a wrong
// password or as a worker who may not supervise, answer every statement once (a packet or an
// error, for its own ticket), hand out only the files it lists, and leave the role pictures alone when it refuses
// them. Inputs whose first byte says so go raw over a loopback connection to a real centre server
// instead; a well-behaved desktop must still sign in and be served there afterwards.

#include "host/centre/LinkHello.h"
#include "fuzz/common/CentreScript.h"
#include "fuzz/common/FuzzSupport.h"
#include "host/orvclient/RemoteOrvBackend.h"
#include "platform/core/JobQueue.h"
#include "sim/centre/CentreServer.h"
#include "sim/centre/CentreSession.h"
#include "sim/centre/SimCentreService.h"
#include "sim/db/SimDatabase.h"
#include "sim/servers/SimOrvBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>

namespace {

using fuzz::InputReader;
using fuzz::centre::as;
using fuzz::centre::Slot;
using RoleRows = QList<QPair<QString, QString>>;

std::shared_ptr<sim::SimOrvBackend> makeBackend(const QString& name)
{
    sim::SimBackendOptions o;
    o.dbUrl = QStringLiteral("sqlite:%1/%2.db").arg(fuzz::scratchDir(), name);
    o.programDir = fuzz::scratchDir() + u'/' + name;
    o.tickMs = 0;
    o.raiseHostEvents = false;
    QDir().mkpath(o.programDir);
    auto backend = std::make_shared<sim::SimOrvBackend>(o);
    fuzz::check(backend->isReady(), "the simulated centre did not start", backend->lastError());
    return backend;
}

// Every supervisor of the fuzzed centre has it (the centre's demo seeding).
QString password()
{
    return QStringLiteral("fuzz-supervisor-password");
}

// The accounts, rights, tokens and one SQL worker of the centre's file, on the calling thread. The
// throttle lets every try through: what it refuses is no part of what is fuzzed here.
std::shared_ptr<const sim::CentreTrust> makeTrust(const QString& name)
{
    sim::SimCentreService::TrustSettings t;
    t.ownerDbUrl = QStringLiteral("sqlite:%1/%2.db").arg(fuzz::scratchDir(), name);
    t.hashCost = sim::HashCost::Minimal;
    t.demoPassword = password();
    t.signIn = {1 << 30, 1 << 30, 0, 0};
    t.sql.workers = 1;
    t.sql.timeLimitMs = 200;
    QString error;
    auto trust = sim::SimCentreService::makeTrust(t, &error);
    fuzz::check(trust != nullptr, "the centre's accounts did not start", error);
    return trust;
}

// An answer that tells a desktop nothing.
bool emptyAnswer(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::Bool:
        return !v.toBool();
    case QMetaType::Int:
        return v.toInt() == 0;
    case QMetaType::QString:
        return v.toString().isEmpty();
    case QMetaType::QByteArray:
        return v.toByteArray().isEmpty();
    case QMetaType::QVariantMap:
        return v.toMap().isEmpty();
    case QMetaType::QVariantList:
        return v.toList().isEmpty();
    default:
        return false;
    }
}

template <typename T>
T arg(InputReader& input)
{
    return as<T>(fuzz::centre::readValue(input));
}

// One desktop's session per input, on the centre made once.
class SessionRun final
{
public:
    SessionRun()
        : m_backend(makeBackend(QStringLiteral("centre"))),
          m_files(std::make_shared<const QList<sim::SharedFile>>(
              sim::CentreServer::collectSharedFiles(fuzz::scratchDir() + QStringLiteral("/centre")))),
          m_trust(makeTrust(QStringLiteral("centre"))),
          m_signedInSet(std::make_shared<QHash<quint16, sim::CentreSession*>>())
    {
        fuzz::check(!m_files->isEmpty(), "the simulated centre shares no files");
    }

    void run(InputReader& input)
    {
        sim::CentreSession session(m_backend, {}, m_trust, QHostAddress(QHostAddress::LocalHost),
                                   m_signedInSet, m_files, nullptr);
        m_session = &session;
        m_signedIn = false;
        for (int step = 0; step < 32 && !input.empty(); ++step)
            call(input);
        m_session = nullptr;
    }

private:
    void call(InputReader& input)
    {
        const auto slot = Slot(input.byte() % fuzz::centre::kSlotCount);
        const bool before = m_signedIn;
        const QVariant answer = invoke(slot, input);
        if (slot != Slot::SignIn)
            fuzz::check(before || emptyAnswer(answer), "a session answered before its sign-in",
                        QString::number(int(slot)));
        if (slot == Slot::SignOut) {
            fuzz::check(answer.toBool() == before, "a sign-out answered against the session's state");
            m_signedIn = false;
        }
        fuzz::check(m_signedIn == (m_session->workNo() != 0),
                    "the session's sign-in is not what it answered");
    }

    QVariant signIn(InputReader& input)
    {
        const QString workNo = arg<QString>(input);
        const bool right = input.byte() % 2 == 0;
        const QString given = right ? password() : arg<QString>(input);
        const QVariantMap answer = m_session->signIn(workNo, given);
        const bool ok = answer.value(QStringLiteral("ok")).toBool();
        fuzz::check(!ok || given == password(), "a wrong password signed in", given);
        fuzz::check(!ok || m_trust->accounts->maySupervise(quint16(workNo.trimmed().toUInt())),
                    "a worker who may not supervise signed in", workNo);
        fuzz::check(!ok || !m_signedIn, "a signed-in session signed in again");
        m_signedIn = m_signedIn || ok;
        return answer;
    }

    QVariant fetchFile(InputReader& input)
    {
        // Mostly a path the centre lists, so that the signed-in answer is reached too.
        const std::uint8_t pick = input.byte();
        const QString path = pick < m_files->size() ? m_files->at(pick).entry.path : arg<QString>(input);
        // Mostly the start of the file; else any offset, inside or out.
        const qlonglong offset = input.byte() % 2 ? qlonglong(qint16(input.u16())) * 97 : 0;
        const QByteArray bytes = m_session->fetchFile(path, offset);
        const auto it = std::find_if(m_files->begin(), m_files->end(),
                                     [&](const sim::SharedFile& f) { return f.entry.path == path; });
        const bool listed = it != m_files->end();
        const bool inside = listed && offset >= 0 && offset < it->packed.size();
        const QByteArray expected =
            inside ? it->packed.mid(qsizetype(offset), host::wire::kFileChunkBytes) : QByteArray();
        fuzz::check(bytes.isEmpty() || (inside && bytes == expected),
                    "a file the centre does not list was handed out, or not its packed bytes", path);
        fuzz::check(!m_signedIn || !inside || bytes == expected,
                    "a listed file was refused to a signed-in session", path);
        return bytes;
    }

    RoleRows roleRows()
    {
        platform::DataPacket p;
        fuzz::check(m_backend->openBySql(QStringLiteral("ORVSC_SELFSQL"),
                                         QStringLiteral("SELECT ROLEID, IMAGENAME FROM EVALUAT_ROLEIMAGE"),
                                         {}, p),
                    "the role pictures cannot be read", m_backend->lastError());
        RoleRows rows;
        for (const QVariantList& row : p.rows)
            rows.append({row.value(0).toString(), row.value(1).toString()});
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    QVariant saveRoleImages(InputReader& input)
    {
        const QVariantList entries = arg<QVariantList>(input);
        const RoleRows before = roleRows();
        const bool saved = m_session->saveRoleImages(entries);
        const RoleRows after = roleRows();
        if (!saved) {
            fuzz::check(after == before, "refused role pictures were written");
            return saved;
        }
        RoleRows wanted;
        for (const QVariant& e : entries) {
            const QVariantList pair = e.toList();
            fuzz::check(pair.size() == 2 && pair[0].typeId() == QMetaType::QString &&
                            pair[1].typeId() == QMetaType::QString,
                        "a malformed role-picture entry was saved");
            wanted.append({pair[0].toString(), pair[1].toString()});
        }
        std::sort(wanted.begin(), wanted.end());
        fuzz::check(after == wanted, "the saved role pictures are not the entries sent");
        return saved;
    }

    // The answer comes as a signal once the SQL worker ran the statement (or refused it at once).
    QVariant submitSql(const QString& flag, const QString& sql, const QVariantList& params)
    {
        const int ticket = ++m_ticket;
        bool answered = false;
        QVariant packet;
        QString error;
        const auto connection =
            QObject::connect(m_session, &sim::CentreSession::sqlAnswered, m_session,
                             [&](int t, const QVariant& p, const QString& e) {
                                 fuzz::check(t == ticket, "a statement's answer came with another ticket");
                                 answered = true;
                                 packet = p;
                                 error = e;
                             });
        m_session->submitSql(ticket, flag, sql, params);
        const QDeadlineTimer deadline(5000);
        // Posted events only: the answer is one, and the platform's own event sources stay asleep.
        while (!answered && !deadline.hasExpired()) {
            QCoreApplication::sendPostedEvents();
            if (!answered)
                QThread::msleep(1);
        }
        QObject::disconnect(connection);
        fuzz::check(answered, "a statement was never answered", sql);
        fuzz::check(packet.isValid() != !error.isEmpty(), "a statement answered both a packet and an error",
                    sql);
        return packet;
    }

    QVariant invoke(Slot slot, InputReader& input)
    {
        sim::CentreSession& s = *m_session;
        switch (slot) {
        case Slot::SignIn:
            return signIn(input);
        case Slot::SignOut:
            return s.signOut();
        case Slot::SharedFiles:
            return s.sharedFiles();
        case Slot::FetchFile:
            return fetchFile(input);
        case Slot::OpenBySql: {
            const QString flag = arg<QString>(input);
            const QString sql = arg<QString>(input);
            return submitSql(flag, sql, arg<QVariantList>(input));
        }
        case Slot::OpenByServerFlag: {
            const QString flag = arg<QString>(input);
            return s.openByServerFlag(flag, arg<QString>(input));
        }
        case Slot::CommonMultiSql: {
            const QString flag = arg<QString>(input);
            const QVariantList statements = arg<QVariantList>(input);
            return s.commonMultiSql(flag, statements, arg<bool>(input));
        }
        case Slot::SaveRoleImages:
            return saveRoleImages(input);
        case Slot::StoreProcedure: {
            const QString name = arg<QString>(input);
            return s.storeProcedure(name, arg<QString>(input));
        }
        case Slot::CallDll: {
            const QString library = arg<QString>(input);
            const QVariant in = fuzz::centre::readValue(input);
            return s.callDll(library, in, arg<bool>(input));
        }
        case Slot::GetSysParam: {
            const QString paramClass = arg<QString>(input);
            return s.getSysParam(paramClass, arg<QString>(input));
        }
        case Slot::GetPublicData:
            return s.getPublicData(arg<QString>(input));
        case Slot::QueryComponentEnable:
            return s.queryComponentEnable(arg<QString>(input));
        case Slot::QueryAgentStatusEx2:
            return s.queryAgentStatusEx2(arg<QVariantList>(input));
        case Slot::QueryAgentIPAddress:
            return s.queryAgentIPAddress(arg<int>(input));
        case Slot::QuerySysStatus:
            return s.querySysStatus();
        case Slot::QueryCallStatisticsInfo:
            return s.queryCallStatisticsInfo();
        case Slot::QueryAcdIds:
            return s.queryAcdIds();
        case Slot::QuerySkillQueueStat:
            return s.querySkillQueueStat(arg<int>(input));
        case Slot::QuerySkillInfo:
            return s.querySkillInfo(arg<int>(input));
        case Slot::QueryTotalAgentAbstract:
            return s.queryTotalAgentAbstract();
        case Slot::Subscribe:
            return s.subscribe();
        default:
            return invokeDeskSlot(slot, input);
        }
    }

    // The slots about this desk's own line and the supervisor's operations.
    QVariant invokeDeskSlot(Slot slot, InputReader& input)
    {
        sim::CentreSession& s = *m_session;
        switch (slot) {
        case Slot::GetIsSignin:
            return s.getIsSignin();
        case Slot::GetIsTalking:
            return s.getIsTalking();
        case Slot::GetWorkerNo:
            return s.getWorkerNo();
        case Slot::GetCallType:
            return s.getCallType();
        case Slot::GetCallingInfo:
            return s.getCallingInfo();
        case Slot::MonitorPhone:
            return s.monitorPhone(arg<int>(input));
        case Slot::MonitorScreen:
            return s.monitorScreen(arg<int>(input));
        case Slot::OrvscSendMsg: {
            const int workNo = arg<int>(input);
            return s.orvscSendMsg(workNo, arg<QString>(input));
        }
        case Slot::BeListen:
            return s.beListen(arg<QString>(input));
        case Slot::DoCcsForceFree:
            return s.doCcsForceFree(arg<QString>(input));
        case Slot::DoCcsForceBusy:
            return s.doCcsForceBusy(arg<QString>(input));
        case Slot::DoCcsForceOut:
            return s.doCcsForceOut(arg<QString>(input));
        case Slot::CallInnerEx:
            return s.callInnerEx(arg<QString>(input));
        case Slot::DoCcsPhoneInsert:
            return s.doCcsPhoneInsert();
        case Slot::DoCcsForceGetPhone:
            return s.doCcsForceGetPhone();
        case Slot::ReleaseCall:
            return s.releaseCall();
        default: {
            const int target = arg<int>(input);
            return s.sendCcsMessage(target, arg<QByteArray>(input));
        }
        }
    }

    std::shared_ptr<sim::SimOrvBackend> m_backend;
    std::shared_ptr<const QList<sim::SharedFile>> m_files;
    std::shared_ptr<const sim::CentreTrust> m_trust;
    sim::SignedInSet m_signedInSet;
    sim::CentreSession* m_session = nullptr;
    bool m_signedIn = false;
    int m_ticket = 0;
};

// A real centre server on a thread of its own (a desktop blocks on its calls), fed raw bytes.
class RawRun final
{
public:
    RawRun()
    {
        m_thread.setObjectName(QStringLiteral("raw-centre"));
        m_jobs = new platform::JobQueue;
        m_jobs->moveToThread(&m_thread);
        m_thread.start();
        m_jobs->run([this] {
            sim::CentreServerOptions o;
            auto backend = makeBackend(QStringLiteral("raw"));
            o.trust = makeTrust(QStringLiteral("raw"));
            o.stallTimeoutMs = 50; // a message that never completes is dropped quickly
            o.signInTimeoutMs = 2000;
            m_server = new sim::CentreServer(backend, o);
            fuzz::check(m_server->listen(QHostAddress::LocalHost, 0), "the centre does not listen",
                        m_server->errorText());
            m_port = m_server->port();
        });
        m_desk = std::make_unique<host::RemoteOrvBackend>(deskOptions(m_port));
    }
    ~RawRun()
    {
        m_desk.reset();
        m_jobs->run([this] { delete m_server; });
        m_thread.quit();
        m_thread.wait();
        delete m_jobs;
    }

    void run(const QByteArray& bytes)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        fuzz::check(socket.waitForConnected(5000), "no connection to the centre", socket.errorString());
        // Past the hello: the bytes reach the session's message gate.
        socket.write(host::centre::helloLine(host::centre::kLinkProtocolVersion) + bytes);
        socket.waitForBytesWritten(1000);
        socket.waitForReadyRead(20); // what the centre makes of it, or its first message
        socket.abort();
        wellBehavedDesk();
        fuzz::check(connectionsDrain(), "the centre kept a closed connection");
    }

private:
    static host::RemoteCentreOptions deskOptions(quint16 port)
    {
        host::RemoteCentreOptions o;
        o.port = port;
        o.workNo = QStringLiteral("1000");
        o.password = password();
        o.plain = true; // the centre here speaks plain TCP: its messages are what is fuzzed
        o.retryFirstMs = o.retryMaxMs = 3600 * 1000; // signs in when told to, not on its own
        return o;
    }

    // The desktop comes back on a new connection after each input: accepted, signed in, served.
    void wellBehavedDesk()
    {
        m_desk->signOut();
        QString error;
        fuzz::check(m_desk->start(5000, &error), "a desktop cannot sign in after the raw bytes", error);
        bool enabled = false;
        fuzz::check(m_desk->queryComponentEnable(QStringLiteral("actPhoneMonitor"), enabled),
                    "a signed-in desktop is not served after the raw bytes");
    }

    // Only the desktop's connection stays open.
    bool connectionsDrain()
    {
        const QDeadlineTimer deadline(5000);
        for (;;) {
            int open = 0;
            m_jobs->run([&] { open = m_server->connectionCount(); });
            if (open == 1)
                return true;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(1);
        }
    }

    QThread m_thread;
    platform::JobQueue* m_jobs = nullptr;
    sim::CentreServer* m_server = nullptr; // lives on m_thread
    quint16 m_port = 0;
    std::unique_ptr<host::RemoteOrvBackend> m_desk;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    InputReader input(data, size);
    if (input.byte() == 0xFF) {
        static RawRun raw;
        raw.run(input.rest());
    } else {
        static SessionRun sessions;
        sessions.run(input);
    }
    return 0;
}
