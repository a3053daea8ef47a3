// What a desktop reads from the shared centre, through its own remote backend: a real
// RemoteOrvBackend signed in over loopback TCP to a centre on a thread of its own whose every
// answer comes from the input. The input queues answers for the session's slots, drives the
// backend's operations (queries, packets, procedures, the evaluation library, the file copy, a new
// sign-in) and has the centre push events. Whatever the backend accepts must be what the centre
// sent: records cut from the answer at their own size, no more statuses than asked, files only
// inside the copy's folder, every event delivered once and in order. One connection serves many
// inputs; only a sign-in of the input's reconnects. Inputs whose first byte says so go raw from the
// centre's socket to the signed-in desktop, which then closes: the desktop must notice, and sign
// in and be served again on a new connection.

#include "fuzz/common/CentreScript.h"
#include "fuzz/common/FuzzSupport.h"
#include "fuzz/common/PacketCodec.h"
#include "host/centre/CentreWire.h"
#include "host/centre/LinkHello.h"
#include "host/orvclient/RemoteOrvBackend.h"
#include "host/centre/RoleImageBatch.h"
#include "platform/core/JobQueue.h"
#include "rep_CentreSession_source.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QRemoteObjectHost>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <array>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>

namespace {

using fuzz::InputReader;
using fuzz::centre::as;
using fuzz::centre::Slot;

QVariantMap goodGrant()
{
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("workNo"), 1000},
            {QStringLiteral("dn"), QStringLiteral("8001")},
            {QStringLiteral("ctiHost"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("ctiPort"), 18100},
            {QStringLiteral("ctiUser"), QStringLiteral("monvista")}};
}

// The answers the input queued for each slot, and what the centre really sent, in order. A slot
// with nothing queued answers empty (the sign-in: a good grant).
class Script final
{
public:
    void reset()
    {
        const std::lock_guard lock(m_lock);
        for (auto& queue : m_answers)
            queue.clear();
        m_sent.clear();
    }
    void push(Slot slot, QVariant value)
    {
        const std::lock_guard lock(m_lock);
        m_answers[std::size_t(slot)].push_back(std::move(value));
    }
    // On the centre's thread: the next answer of the slot, as its type sends it.
    template <typename T>
    T take(Slot slot)
    {
        const std::lock_guard lock(m_lock);
        auto& queue = m_answers[std::size_t(slot)];
        QVariant raw = slot == Slot::SignIn ? QVariant(goodGrant()) : QVariant();
        if (!queue.empty()) {
            raw = std::move(queue.front());
            queue.pop_front();
        }
        T value;
        if constexpr (std::is_same_v<T, QVariant>)
            value = raw;
        else
            value = as<T>(raw);
        m_sent.push_back(QVariant::fromValue(value));
        return value;
    }
    std::size_t sentCount() const
    {
        const std::lock_guard lock(m_lock);
        return m_sent.size();
    }
    // Every byte array the centre sent so far, also inside lists and maps.
    QList<QByteArray> sentBytes() const
    {
        const std::lock_guard lock(m_lock);
        QList<QByteArray> out;
        for (const QVariant& v : m_sent)
            fuzz::centre::collectBytes(v, out);
        return out;
    }

private:
    mutable std::mutex m_lock;
    std::array<std::deque<QVariant>, fuzz::centre::kSlotCount> m_answers;
    std::vector<QVariant> m_sent;
};

class ScriptedSession final : public CentreSessionSource
{
public:
    explicit ScriptedSession(Script& script) : m_s(script) {}

    QVariantMap signIn(const QString&, const QString&) override
    {
        return m_s.take<QVariantMap>(Slot::SignIn);
    }
    bool signOut() override { return m_s.take<bool>(Slot::SignOut); }
    QVariantList sharedFiles() override { return m_s.take<QVariantList>(Slot::SharedFiles); }
    QByteArray fetchFile(const QString&, qlonglong) override { return m_s.take<QByteArray>(Slot::FetchFile); }
    // The scripted answer comes back as the statement's signal, for the desktop's ticket.
    void submitSql(int ticket, const QString&, const QString&, const QVariantList&) override
    {
        const QVariant packet = m_s.take<QVariant>(Slot::OpenBySql);
        Q_EMIT sqlAnswered(ticket, packet, packet.isValid() ? QString() : QStringLiteral("refused"));
    }
    QVariant openByServerFlag(const QString&, const QString&) override
    {
        return m_s.take<QVariant>(Slot::OpenByServerFlag);
    }
    bool commonMultiSql(const QString&, const QVariantList&, bool) override
    {
        return m_s.take<bool>(Slot::CommonMultiSql);
    }
    bool saveRoleImages(const QVariantList&) override { return m_s.take<bool>(Slot::SaveRoleImages); }
    QVariant storeProcedure(const QString&, const QString&) override
    {
        return m_s.take<QVariant>(Slot::StoreProcedure);
    }
    QVariant callDll(const QString&, const QVariant&, bool) override
    {
        return m_s.take<QVariant>(Slot::CallDll);
    }
    QString getSysParam(const QString&, const QString&) override
    {
        return m_s.take<QString>(Slot::GetSysParam);
    }
    QVariant getPublicData(const QString&) override { return m_s.take<QVariant>(Slot::GetPublicData); }
    bool queryComponentEnable(const QString&) override { return m_s.take<bool>(Slot::QueryComponentEnable); }
    QVariant queryAgentStatusEx2(const QVariantList&) override
    {
        return m_s.take<QVariant>(Slot::QueryAgentStatusEx2);
    }
    QString queryAgentIPAddress(int) override { return m_s.take<QString>(Slot::QueryAgentIPAddress); }
    QByteArray querySysStatus() override { return m_s.take<QByteArray>(Slot::QuerySysStatus); }
    QByteArray queryCallStatisticsInfo() override
    {
        return m_s.take<QByteArray>(Slot::QueryCallStatisticsInfo);
    }
    QVariant queryAcdIds() override { return m_s.take<QVariant>(Slot::QueryAcdIds); }
    QByteArray querySkillQueueStat(int) override { return m_s.take<QByteArray>(Slot::QuerySkillQueueStat); }
    QByteArray querySkillInfo(int) override { return m_s.take<QByteArray>(Slot::QuerySkillInfo); }
    QVariant queryTotalAgentAbstract() override { return m_s.take<QVariant>(Slot::QueryTotalAgentAbstract); }
    bool subscribe() override { return m_s.take<bool>(Slot::Subscribe); }
    bool getIsSignin() override { return m_s.take<bool>(Slot::GetIsSignin); }
    bool getIsTalking() override { return m_s.take<bool>(Slot::GetIsTalking); }
    QString getWorkerNo() override { return m_s.take<QString>(Slot::GetWorkerNo); }
    int getCallType() override { return m_s.take<int>(Slot::GetCallType); }
    QByteArray getCallingInfo() override { return m_s.take<QByteArray>(Slot::GetCallingInfo); }
    bool monitorPhone(int) override { return m_s.take<bool>(Slot::MonitorPhone); }
    bool monitorScreen(int) override { return m_s.take<bool>(Slot::MonitorScreen); }
    bool orvscSendMsg(int, const QString&) override { return m_s.take<bool>(Slot::OrvscSendMsg); }
    bool beListen(const QString&) override { return m_s.take<bool>(Slot::BeListen); }
    bool doCcsForceFree(const QString&) override { return m_s.take<bool>(Slot::DoCcsForceFree); }
    bool doCcsForceBusy(const QString&) override { return m_s.take<bool>(Slot::DoCcsForceBusy); }
    bool doCcsForceOut(const QString&) override { return m_s.take<bool>(Slot::DoCcsForceOut); }
    int callInnerEx(const QString&) override { return m_s.take<int>(Slot::CallInnerEx); }
    bool doCcsPhoneInsert() override { return m_s.take<bool>(Slot::DoCcsPhoneInsert); }
    bool doCcsForceGetPhone() override { return m_s.take<bool>(Slot::DoCcsForceGetPhone); }
    bool releaseCall() override { return m_s.take<bool>(Slot::ReleaseCall); }
    bool sendCcsMessage(int, const QByteArray&) override { return m_s.take<bool>(Slot::SendCcsMessage); }
    // Beats come with time, not with the input: answered without taking from the script.
    bool heartbeat() override { return true; }
    // The desktop under test never writes through the centre here: every write is refused.
    int writeStatement(const QString&, const QVariantList&) override { return -1; }

private:
    Script& m_s;
};

// The centre's side: a loopback listener on its own thread serving each connection its own
// scripted session, torn down in the order the real centre uses (node, session, socket).
class ScriptedCentre final
{
public:
    explicit ScriptedCentre(Script& script) : m_script(script)
    {
        m_thread.setObjectName(QStringLiteral("scripted-centre"));
        m_jobs = new platform::JobQueue;
        m_jobs->moveToThread(&m_thread);
        m_thread.start();
        m_jobs->run([this] { listen(); });
    }
    ~ScriptedCentre()
    {
        m_jobs->run([this] {
            while (!m_connections.empty())
                drop(m_connections.begin()->socket);
            delete m_server;
        });
        m_thread.quit();
        m_thread.wait();
        delete m_jobs;
    }
    quint16 port() const { return m_port; }
    // Pushed by the session of the newest connection.
    void emitMessage(int id, const QByteArray& data)
    {
        m_jobs->post([this, id, data] {
            if (!m_connections.empty())
                Q_EMIT m_connections.back().session->receiveMessage(id, data);
        });
    }

    // The bytes on the newest connection, which then closes once they are sent.
    void sendRawAndClose(const QByteArray& bytes)
    {
        m_jobs->run([this, bytes] {
            if (m_connections.empty())
                return;
            QTcpSocket* socket = m_connections.back().socket;
            socket->write(bytes);
            socket->disconnectFromHost();
        });
    }

private:
    struct Connection
    {
        QTcpSocket* socket;
        ScriptedSession* session;
        QRemoteObjectHost* node;
    };

    void listen()
    {
        m_server = new QTcpServer;
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            fuzz::fail("no loopback port for the centre", m_server->errorString());
        m_port = m_server->serverPort();
        QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { accept(); });
    }
    void accept()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(nullptr);
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); // answers leave at once
            // The link's hello first, answered as a centre of this version answers it.
            while (!socket->canReadLine() && socket->waitForReadyRead(5000)) {
            }
            if (!host::centre::readHello(socket->readLine(host::centre::kHelloMaxBytes + 1)))
                fuzz::fail("the desktop said no hello");
            socket->write(host::centre::answerLine(host::centre::kLinkProtocolVersion, true));
            Connection c{socket, new ScriptedSession(m_script), new QRemoteObjectHost};
            c.node->addHostSideConnection(socket);
            if (!c.node->enableRemoting(c.session))
                fuzz::fail("the scripted session cannot be served");
            m_connections.push_back(c);
            QObject::connect(
                socket, &QTcpSocket::disconnected, m_server, [this, socket] { drop(socket); },
                Qt::QueuedConnection);
        }
    }
    void drop(QTcpSocket* socket)
    {
        const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                     [socket](const Connection& c) { return c.socket == socket; });
        if (it == m_connections.end())
            return;
        it->node->disableRemoting(it->session);
        delete it->node;
        delete it->session;
        it->socket->disconnect();
        it->socket->abort();
        delete it->socket;
        m_connections.erase(it);
    }

    Script& m_script;
    QThread m_thread;
    platform::JobQueue* m_jobs = nullptr; // lives on m_thread, as everything below
    QTcpServer* m_server = nullptr;
    std::list<Connection> m_connections;
    std::atomic<quint16> m_port{0};
};

// The events the desktop heard, from the link's thread.
class Heard final
{
public:
    void add(const host::OrvEvent& e)
    {
        {
            const std::lock_guard lock(m_lock);
            m_events.push_back({e.messageId, e.data});
        }
        m_changed.notify_all();
    }
    // Waits (boundedly) for `count` events; what came.
    QList<QPair<int, QByteArray>> wait(qsizetype count)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_events.size() >= count; });
        return std::exchange(m_events, {});
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    QList<QPair<int, QByteArray>> m_events;
};

// The same bytes as some answer, or as a slice of one at the record's own size.
bool sentAsSlice(const QList<QByteArray>& sent, const QByteArray& record, qsizetype size)
{
    for (const QByteArray& b : sent) {
        for (qsizetype at = 0; at + size <= b.size(); at += size) {
            if (QByteArrayView(b).sliced(at, size) == record)
                return true;
        }
    }
    return false;
}

// A queue buffer is an answer's bytes with zeros after them up to the buffer's size.
bool sentAsPadded(const QList<QByteArray>& sent, const QByteArray& buffer)
{
    return std::any_of(sent.begin(), sent.end(), [&](const QByteArray& b) {
        return buffer.startsWith(b) &&
               QByteArrayView(buffer).sliced(b.size()).count('\0') == buffer.size() - b.size();
    });
}

QSet<QString> filesUnder(const QString& root, const QString& except)
{
    QSet<QString> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(except + u'/'))
            out.insert(path);
    }
    return out;
}

class Desk final
{
public:
    Desk() : m_centre(m_script), m_backend(options(m_centre.port()))
    {
        m_backend.setEventObserver([this](const host::OrvEvent& e) { m_heard.add(e); });
        QDir().mkpath(m_syncDir);
        signInAgain();
        fuzz::check(m_backend.isUp(), "the desktop cannot sign in to the scripted centre");
    }

    void run(InputReader& input)
    {
        if (!m_backend.isUp())
            signInAgain();
        m_backend.releaseCall(); // drops the fresh snapshot of the last input
        m_script.reset();
        QDir(m_syncDir).removeRecursively();
        for (int step = 0; step < 48 && !input.empty(); ++step)
            this->step(input);
        checkEvents();
    }

    void runRaw(const QByteArray& bytes)
    {
        if (!m_backend.isUp())
            signInAgain();
        checkEvents();
        m_centre.sendRawAndClose(bytes);
        const QDeadlineTimer deadline(5000);
        while (m_backend.isUp() && !deadline.hasExpired())
            QThread::msleep(1);
        fuzz::check(!m_backend.isUp(), "the desktop did not notice its centre went away");
        m_heard.wait(0); // events the raw bytes carried were the desktop's to hear
        m_script.reset();
        QString error;
        fuzz::check(m_backend.start(5000, &error), "the desktop cannot sign in after the raw bytes", error);
        const std::size_t before = m_script.sentCount();
        m_backend.getIsSignin();
        // Its subscription may go out before or after the snapshot above.
        fuzz::check(m_script.sentCount() >= before + 1, "the desktop is not served after the raw bytes");
    }

private:
    static host::RemoteCentreOptions options(quint16 port)
    {
        host::RemoteCentreOptions o;
        o.port = port;
        o.workNo = QStringLiteral("1000");
        o.password = QStringLiteral("fuzz");
        o.plain = true; // the centre here speaks plain TCP: its messages are what is fuzzed
        o.callTimeoutMs = 5000;
        o.retryFirstMs = o.retryMaxMs = 3600 * 1000; // no retry of its own within an input
        return o;
    }

    void signInAgain()
    {
        checkEvents();
        m_backend.signOut();
        QString error;
        m_backend.start(5000, &error);
    }

    void step(InputReader& input)
    {
        const std::uint8_t code = input.byte();
        if (code < 64) {
            const auto slot = Slot(input.byte() % fuzz::centre::kSlotCount);
            m_script.push(slot, fuzz::centre::readValue(input));
        } else if (code < 80) {
            m_script.push(Slot::SignIn, fuzz::centre::readValue(input));
            signInAgain();
        } else if (code < 96) {
            emitEvent(input);
        } else {
            const bool up = m_backend.isUp();
            const std::size_t before = m_script.sentCount();
            operate(input);
            fuzz::check(up || m_script.sentCount() == before, "a call reached the centre while signed out");
        }
    }

    void emitEvent(InputReader& input)
    {
        const int id = int(std::int16_t(input.u16()));
        const QByteArray data = input.chunk16(4096);
        if (!m_backend.isUp())
            return;
        m_centre.emitMessage(id, data);
        m_emitted.append({id, data});
    }

    void checkEvents()
    {
        const auto heard = m_heard.wait(m_emitted.size());
        fuzz::check(heard == m_emitted, "the events heard are not the events the centre sent",
                    QStringLiteral("%1 sent, %2 heard").arg(m_emitted.size()).arg(heard.size()));
        m_emitted.clear();
    }

    void operate(InputReader& input)
    {
        switch (input.byte() % 16) {
        case 0:
            return statuses(input);
        case 1:
            return records(input);
        case 2:
            return queueStat(input);
        case 3:
            return abstracts();
        case 4:
            return packets(input);
        case 5:
            return procedure(input);
        case 6:
            return library(input);
        case 7:
            return statements(input);
        case 8:
            return syncFiles();
        case 9:
            m_backend.queryAgentIPAddress(input.u16());
            return;
        case 10: {
            QList<int> ids;
            m_backend.queryAcdIds(ids);
            return;
        }
        case 11:
            m_backend.getIsSignin();
            m_backend.getIsTalking();
            m_backend.getCallType();
            m_backend.getWorkerNo();
            return;
        case 12:
            m_backend.monitorPhone(input.u16()); // drops the fresh snapshot
            return;
        case 13:
            m_backend.getSysParam(QString::fromUtf8(input.chunk(16)), QString::fromUtf8(input.chunk(16)));
            return;
        case 14: {
            bool enabled = false;
            m_backend.queryComponentEnable(QString::fromUtf8(input.chunk(16)), enabled);
            return;
        }
        default:
            m_backend.sendCcsMessage(input.u16(), input.chunk(32));
            return;
        }
    }

    void statuses(InputReader& input)
    {
        QList<quint16> workNos;
        for (int n = input.byte() % 112; n > 0; --n)
            workNos << quint16(1000 + input.byte());
        std::vector<TAgentStatusRec> out;
        const bool ok = m_backend.queryAgentStatusEx2(workNos, out);
        fuzz::check(ok || out.empty(), "a failed status query left records");
        fuzz::check(out.size() <= std::size_t(workNos.size()), "more status records than work numbers asked",
                    QStringLiteral("%1 asked, %2 given").arg(workNos.size()).arg(out.size()));
        const QList<QByteArray> sent = m_script.sentBytes();
        for (const TAgentStatusRec& rec : out)
            fuzz::check(sentAsSlice(sent, rec.toByteArray(), TAgentStatusRec::Size),
                        "a status record is not one the centre sent");
    }

    template <typename Record>
    void checkRecord(bool ok, const Record& rec, const char* what)
    {
        if (ok)
            fuzz::check(m_script.sentBytes().contains(rec.toByteArray()), what);
    }

    void records(InputReader& input)
    {
        TDBCCC_SYSTEM_INFO sys;
        checkRecord(m_backend.querySysStatus(sys), sys, "a system status the centre did not send");
        TDBCCC_CALL_STATIC_INFO calls;
        checkRecord(m_backend.queryCallStatisticsInfo(calls), calls,
                    "call statistics the centre did not send");
        TSkillInfoEx skill;
        checkRecord(m_backend.querySkillInfo(input.u16(), skill), skill,
                    "skill information the centre did not send");
        TCallingInfo calling;
        checkRecord(m_backend.getCallingInfo(calling), calling,
                    "calling information the centre did not send");
    }

    void queueStat(InputReader& input)
    {
        QByteArray buffer;
        if (!m_backend.querySkillQueueStat(input.u16(), buffer))
            return;
        fuzz::check(buffer.size() == ::kSkillQueueBufferSize, "a skill-queue buffer of the wrong size",
                    QString::number(buffer.size()));
        fuzz::check(sentAsPadded(m_script.sentBytes(), buffer),
                    "a skill-queue buffer the centre did not send");
    }

    void abstracts()
    {
        std::vector<TDBCCC_AGENT_ABSTRACT> out;
        if (!m_backend.queryTotalAgentAbstract(out))
            return;
        QByteArray joined = host::wire::recordsToBytes(out);
        fuzz::check(m_script.sentBytes().contains(joined), "agent abstracts the centre did not send");
    }

    void packets(InputReader& input)
    {
        platform::DataPacket packet;
        const QString text = QString::fromUtf8(input.chunk(32));
        switch (input.byte() % 3) {
        case 0:
            m_backend.openBySql(QStringLiteral("ORVSC_SELFSQL"), text, {input.byte()}, packet);
            break;
        case 1:
            m_backend.openByServerFlag(QStringLiteral("ORVSC_AG_SELCITY"), text, packet);
            break;
        default:
            m_backend.getPublicData(text, packet);
            break;
        }
        for (const QVariantList& row : packet.rows) // cells read as the monitor reads them
            for (const QVariant& cell : row)
                cell.toString();
    }

    void procedure(InputReader& input)
    {
        const QString name = input.byte() % 2 ? QStringLiteral("ORVSC_P_QC_GETCANEVTSTAFF")
                                              : QString::fromUtf8(input.chunk(32));
        QVariant result;
        m_backend.storeProcedure(name, QStringLiteral("1000"), result);
    }

    void library(InputReader& input)
    {
        const QVariant in =
            input.byte() % 2 ? platform::toVariant(fuzz::readPacket(input)) : fuzz::centre::readValue(input);
        QVariant out;
        m_backend.callDll(QStringLiteral("Gradewell.dll"), in, out, input.byte() % 2);
    }

    void statements(InputReader& input)
    {
        if (input.byte() % 2) {
            QList<host::RoleImageEntry> entries;
            for (int n = input.byte() % 6; n > 0; --n)
                entries.append({QString::fromUtf8(input.chunk(24)), QString::fromUtf8(input.chunk(24))});
            m_backend.commonMultiSql(QStringLiteral("ORVSC_SELFSQL"), host::roleImageBatch(entries), true);
        } else {
            m_backend.commonMultiSql(QStringLiteral("ORVSC_SELFSQL"),
                                     {{QString::fromUtf8(input.chunk(32)), {input.byte()}}}, false);
        }
    }

    void syncFiles()
    {
        const QString root = fuzz::scratchDir();
        const QSet<QString> before = filesUnder(root, m_syncDir);
        QString error;
        m_backend.syncFiles(m_syncDir, &error);
        const QSet<QString> after = filesUnder(root, m_syncDir);
        fuzz::check(after == before, "the file copy wrote outside its folder",
                    QStringList((after - before).values()).join(u' '));
    }

    Script m_script;
    ScriptedCentre m_centre;
    Heard m_heard;
    host::RemoteOrvBackend m_backend;
    QList<QPair<int, QByteArray>> m_emitted;
    // Deep below the scratch folder, so that a path stepping up still lands inside it.
    QString m_syncDir = fuzz::scratchDir() + QStringLiteral("/desk/a/b/c/shared");
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    static Desk desk;
    InputReader input(data, size);
    if (size > 0 && data[0] == 0xFF) {
        input.byte();
        desk.runRaw(input.rest());
    } else {
        desk.run(input);
    }
    return 0;
}
