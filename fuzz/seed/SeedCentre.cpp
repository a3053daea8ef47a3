// The centre's session as both fuzz targets read it. The session of a simulated centre answers a
// signed-in desktop's requests; those answers (records, packets, files, subscriptions,
// the sign-in) become the scripted centre's answers of the client target, and the requests, in
// the form the remote backend sends them, become the server target's slot calls. The raw seed is
// what a real desktop sends first on a new connection.

#include "fuzz/common/CentreScript.h"
#include "fuzz/common/SmallPicture.h"
#include "host/centre/SharedFiles.h"
#include "fuzz/seed/SeedRecorders.h"
#include "host/centre/CentreWire.h"
#include "host/orvclient/RemoteOrvBackend.h"
#include "host/centre/RoleImageBatch.h"
#include "platform/core/VariantArray.h"
#include "sim/centre/CentreServer.h"
#include "sim/centre/CentreSession.h"
#include "sim/centre/SimCentreService.h"
#include "sim/db/SimDatabase.h"
#include "sim/servers/SimOrvBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>

namespace seed {

namespace {

using fuzz::InputWriter;
using fuzz::centre::Slot;

// The client target's steps (see its Desk::step and Desk::operate).
enum ClientStep : std::uint8_t
{
    Answer = 0,
    SignInAgain = 64,
    PushEvent = 80,
    Operate = 96,
};
// The byte after an Operate step. These numbers go into the seeds as they stand, so they have to
// stay equal to the ones the client target reads.
enum ClientOp : std::uint8_t
{
    Statuses = 0,
    Records = 1,
    QueueStat = 2,
    Abstracts = 3,
    Packets = 4,
    Procedure = 5,
    Library = 6,
    SyncFiles = 8,
    AgentIp = 9,
    AcdIds = 10,
};

// The recorded status answer and the replayed status request both use this list, so they concern
// the same agents. A number has to lie between 1000 and 1255, because askStatuses stores its
// distance from 1000 in one byte.
const QList<quint16> kAsked{1001, 1002, 1005, 1007, 1010};

// Writes one scripted answer: the step byte, the slot's number, then the value with its own form
// byte and length. The client seeds put these ahead of the operations.
void answer(InputWriter& out, Slot slot, const QVariant& value)
{
    out.byte(Answer);
    out.byte(std::uint8_t(slot));
    fuzz::centre::writeValue(out, value);
}

// Writes only the two leading bytes. The operation's arguments, if it has any, must be appended by
// the caller straight after, before another step begins.
void operate(InputWriter& out, ClientOp op)
{
    out.byte(Operate);
    out.byte(op);
}

void askStatuses(InputWriter& out)
{
    operate(out, Statuses);
    // The count comes first, then one byte for each agent: 5, then 1, 2, 5, 7, 10.
    out.byte(std::uint8_t(kAsked.size()));
    for (quint16 w : kAsked)
        out.byte(std::uint8_t(w - 1000));
}

// The same numbers as a slot argument, widened so that each variant holds an int and not a
// quint16.
QVariantList askedList()
{
    QVariantList list;
    for (quint16 w : kAsked)
        list << int(w);
    return list;
}

// The server target's calls: a slot and its arguments, each a streamed value.
void call(InputWriter& out, Slot slot, const QVariantList& args = {})
{
    // No argument count is written, so the caller has to pass exactly the values the reader takes
    // for this slot, in order; one too few and the next slot's bytes are read as an argument.
    out.byte(std::uint8_t(slot));
    for (const QVariant& a : args)
        fuzz::centre::writeValue(out, a);
}

// The password is not a plain argument: a choice byte follows the work number. With 1 in place of
// 0 a password value is written after it, as the wrong-password seed does.
void signIn(InputWriter& out, const QString& workNo)
{
    call(out, Slot::SignIn, {workNo});
    out.byte(0); // the centre's own password
}

// A simulated centre in the scratch folder with one session already signed in as 1000. The
// constructor aborts the generator if any stage fails, so the seed functions can use the session,
// the grant and the backend without checking them again.
class Centre final
{
public:
    Centre()
    {
        sim::SimBackendOptions o;
        const QString dir = fuzz::scratchDir() + QStringLiteral("/seed-centre");
        // SQLite creates a missing database file but not a missing folder, so the folder has to
        // exist before the backend opens it.
        QDir().mkpath(dir);
        o.dbUrl = QStringLiteral("sqlite:") + dir + QStringLiteral("/centre.db");
        o.programDir = dir;
        o.tickMs = 0;
        o.raiseHostEvents = false;
        o.config.agents = 20; // the answers stay a few kilobytes
        m_backend = std::make_shared<sim::SimOrvBackend>(o);
        if (!m_backend->isReady())
            fuzz::fail("the simulated centre did not start", m_backend->lastError());
        // Collected once and shared read-only with the session, so the paths that smallFiles hands
        // out are paths from the session's own list.
        m_files = std::make_shared<const QList<sim::SharedFile>>(sim::CentreServer::collectSharedFiles(dir));
        m_dbUrl = o.dbUrl;
        m_trust = trust(o.dbUrl);
        m_session = std::make_unique<sim::CentreSession>(
            m_backend, sim::CentreAddresses{}, m_trust, QHostAddress(QHostAddress::LocalHost),
            std::make_shared<QHash<quint16, sim::CentreSession*>>(), m_files,
            nullptr);
        // The grant is kept because it becomes the answer of the client's sign-in seed. The
        // session stays signed in from here on, which is why a later signIn on it yields a
        // refusal.
        m_grant = m_session->signIn(QStringLiteral("1000"), password());
        if (!m_grant.value(QStringLiteral("ok")).toBool())
            fuzz::fail("the simulated centre refused its own password");
    }
    // The fuzz targets' supervisors have this one (FuzzCentreServer.cpp).
    static QString password() { return QStringLiteral("fuzz-supervisor-password"); }
    // Used for this class's session and again for the server in desktopHello. Both are given the
    // same database and the same password, so the one constant signs in at either.
    static std::shared_ptr<const sim::CentreTrust> trust(const QString& dbUrl)
    {
        sim::SimCentreService::TrustSettings t;
        t.ownerDbUrl = dbUrl;
        t.hashCost = sim::HashCost::Minimal;
        t.demoPassword = password();
        t.sql.workers = 1;
        QString error;
        auto made = sim::SimCentreService::makeTrust(t, &error);
        if (!made)
            fuzz::fail("the centre's accounts did not start", error);
        return made;
    }
    // What the pass-through answers a desktop, in the packet's wire form.
    QVariant select(const QString& sql)
    {
        // A failed select ends the run, so an empty packet is not recorded as if it were the
        // centre's answer.
        platform::DataPacket packet;
        if (!m_backend->openBySql(QStringLiteral("ORVSC_SELFSQL"), sql, {}, packet))
            fuzz::fail("the seed's select failed", sql);
        return host::wire::packetToWire(packet);
    }
    sim::CentreSession& session() { return *m_session; }
    const QString& dbUrl() const { return m_dbUrl; }
    const QVariantMap& grant() const { return m_grant; }
    const std::shared_ptr<sim::SimOrvBackend>& backend() const { return m_backend; }
    // The two smallest shared files: a copy without a megabyte of pictures.
    QList<sim::SharedFile> smallFiles() const
    {
        // Sorts a copy, leaving the session's list in its order; with fewer than two files mid
        // returns what there is. Size matters beyond disk space: a streamed value is cut at 65535
        // bytes, and a cut one would no longer decode.
        QList<sim::SharedFile> files = *m_files;
        std::sort(files.begin(), files.end(), [](const sim::SharedFile& a, const sim::SharedFile& b) {
            return a.entry.size < b.entry.size;
        });
        return files.mid(0, 2);
    }
    const QList<sim::SharedFile>& files() const { return *m_files; }

private:
    std::shared_ptr<sim::SimOrvBackend> m_backend;
    std::shared_ptr<const QList<sim::SharedFile>> m_files;
    QString m_dbUrl;
    std::shared_ptr<const sim::CentreTrust> m_trust;
    // Declared after the backend, files and trust it is built from, so it is destroyed before this
    // object lets go of them.
    std::unique_ptr<sim::CentreSession> m_session;
    QVariantMap m_grant;
};

const QString kSelfSql = QStringLiteral("ORVSC_SELFSQL");
// This select and the kPermitted procedure appear on both sides: their answers in the client's
// packets seed, their requests in the server's queries seed.
const QString kParameters = QStringLiteral("SELECT PARAMETER_ID, PARAMETERVALUE FROM SYSC_PARAMETER");
const QString kRoleImages = QStringLiteral("SELECT ROLEID, IMAGENAME FROM EVALUAT_ROLEIMAGE");
const QString kPermitted = QStringLiteral("ORVSC_P_QC_GETCANEVTSTAFF");

// One argument array for both directions. The slot calls carry it through toWire, while the
// client's Library operation gets it unconverted.
QVariant evaluation()
{
    return platform::varArrayOf({QStringLiteral("1000"), QStringLiteral("1001"), 1});
}

// Each block below is one seed. The answers are taken from the live session or backend while the
// seed is written, so their sizes and layouts are those the simulated centre really produces.
void clientSeeds(Centre& c, const WriteSeed& write)
{
    sim::CentreSession& s = c.session();
    const QString target = QStringLiteral("centre_client");
    {
        // Only the subscription is answered here; none of the operations that follow has an answer
        // scripted for its own slot.
        InputWriter out;
        answer(out, Slot::Subscribe, s.subscribe());
        askStatuses(out);
        operate(out, Records);
        out.u16(1);
        operate(out, QueueStat);
        out.u16(1);
        operate(out, AgentIp);
        out.u16(1001);
        operate(out, AcdIds);
        write(target, QStringLiteral("pass-snapshot"), out.bytes());
    }
    {
        // The counterpart of the seed before: no subscription is scripted, and the single query
        // slots carry their own answers instead.
        InputWriter out;
        answer(out, Slot::QueryAgentStatusEx2, s.queryAgentStatusEx2(askedList()));
        answer(out, Slot::QuerySysStatus, s.querySysStatus());
        answer(out, Slot::QueryCallStatisticsInfo, s.queryCallStatisticsInfo());
        answer(out, Slot::QuerySkillInfo, s.querySkillInfo(1));
        answer(out, Slot::GetCallingInfo, s.getCallingInfo());
        answer(out, Slot::QueryAcdIds, s.queryAcdIds());
        answer(out, Slot::QueryTotalAgentAbstract, s.queryTotalAgentAbstract());
        askStatuses(out);
        operate(out, Records);
        out.u16(1);
        operate(out, Abstracts);
        operate(out, AcdIds);
        write(target, QStringLiteral("direct-queries"), out.bytes());
    }
    {
        InputWriter out;
        answer(out, Slot::OpenBySql, c.select(kParameters));
        answer(out, Slot::OpenByServerFlag, s.openByServerFlag(QStringLiteral("ORVSC_AG_SELCITY"), {}));
        answer(out, Slot::StoreProcedure, s.storeProcedure(kPermitted, QStringLiteral("1000")));
        answer(out, Slot::CallDll,
               s.callDll(QStringLiteral("Gradewell.dll"), host::wire::toWire(evaluation()), false));
        // Both kinds in turn. Kind 0 takes one byte more than kind 1, so the rounds end in 0 0 and
        // in 1; a missing byte would shift everything read after it.
        for (std::uint8_t kind : {0, 1}) {
            operate(out, Packets);
            out.chunk(QByteArrayLiteral("select 1"));
            out.byte(kind);
            if (kind == 0)
                out.byte(0);
        }
        operate(out, Procedure);
        out.byte(1);
        operate(out, Library);
        out.byte(0);
        fuzz::centre::writeValue(out, evaluation());
        out.byte(0);
        write(target, QStringLiteral("packets"), out.bytes());
    }
    {
        InputWriter out;
        // The listing is answered first, then one fetch for each listed file in the same order,
        // smallest first.
        QVariantList listed;
        const QList<sim::SharedFile> files = c.smallFiles();
        for (const sim::SharedFile& f : files)
            listed << host::wire::entryToWire(f.entry);
        answer(out, Slot::SharedFiles, listed);
        for (const sim::SharedFile& f : files)
            answer(out, Slot::FetchFile, s.fetchFile(f.entry.path, 0)); // small files come in one chunk
        operate(out, SyncFiles);
        write(target, QStringLiteral("shared-files"), out.bytes());
    }
    {
        InputWriter out;
        out.byte(SignInAgain);
        fuzz::centre::writeValue(out, c.grant());
        // The event's body is written as a bare length and bytes. Unlike an answer it has no form
        // byte, so writeValue would not fit here.
        out.byte(PushEvent);
        out.u16(301);
        out.chunk16(s.getCallingInfo());
        out.byte(SignInAgain);
        // The session is signed in already: its real refusal.
        fuzz::centre::writeValue(out, s.signIn(QStringLiteral("1000"), Centre::password()));
        write(target, QStringLiteral("sign-in"), out.bytes());
    }
}

QVariantList roleImages(Centre& c)
{
    const platform::DataPacket rows = host::wire::packetFromWire(c.select(kRoleImages)).value();
    QVariantList entries;
    // The explicit QVariant keeps each row as one nested pair. Appending a bare QVariantList would
    // join its elements to the outer list: two rows would give four strings and not two pairs.
    for (const QVariantList& row : rows.rows)
        entries << QVariant(QVariantList{row.value(0).toString(), row.value(1).toString()});
    return entries;
}

void serverSeeds(Centre& c, const WriteSeed& write)
{
    const QString target = QStringLiteral("centre_server");
    {
        InputWriter out;
        // The leading byte sets the kind of input: the slot-call seeds of this function start with
        // 0, the raw desktop bytes in centreSeeds with 0xFF.
        out.byte(0);
        signIn(out, QStringLiteral("1000"));
        call(out, Slot::Subscribe);
        call(out, Slot::QueryAgentStatusEx2, {askedList()});
        call(out, Slot::QuerySysStatus);
        call(out, Slot::QuerySkillQueueStat, {1});
        call(out, Slot::SharedFiles);
        // FetchFile gets no streamed arguments, just a byte that picks from the listing, so the
        // listing is requested before it.
        call(out, Slot::FetchFile);
        out.byte(0); // the first listed file
        call(out, Slot::SignOut);
        write(target, QStringLiteral("pass-and-files"), out.bytes());
    }
    {
        InputWriter out;
        out.byte(0);
        signIn(out, QStringLiteral("1000"));
        // The empty list is still written as the third argument; leaving it out would make the
        // next slot's bytes take its place.
        call(out, Slot::OpenBySql, {kSelfSql, kParameters, QVariantList()});
        call(out, Slot::OpenByServerFlag, {QStringLiteral("ORVSC_AG_SELCITY"), QString()});
        call(out, Slot::StoreProcedure, {kPermitted, QStringLiteral("1000")});
        call(out, Slot::GetSysParam, {QStringLiteral("ORVSC"), QStringLiteral("125")});
        call(out, Slot::CallDll, {QStringLiteral("Gradewell.dll"), host::wire::toWire(evaluation()), false});
        call(out, Slot::SendCcsMessage, {1001, QByteArray(16, '\0')});
        write(target, QStringLiteral("queries"), out.bytes());
    }
    {
        InputWriter out;
        out.byte(0);
        signIn(out, QStringLiteral("1000"));
        // The same rows are saved in two ways: as pairs through SaveRoleImages, then as the
        // statement batch that roleImageBatch makes of them.
        const QVariantList entries = roleImages(c);
        call(out, Slot::SaveRoleImages, {entries});
        QList<host::RoleImageEntry> pairs;
        for (const QVariant& e : entries)
            pairs.append({e.toList().value(0).toString(), e.toList().value(1).toString()});
        call(out, Slot::CommonMultiSql,
             {kSelfSql, host::wire::statementsToWire(host::roleImageBatch(pairs)), true});
        write(target, QStringLiteral("role-images"), out.bytes());
    }
    {
        InputWriter out;
        out.byte(0);
        // Requests on both sides of a refused sign-in: a subscription before it and a file fetch
        // after it, neither with a signed-in session.
        call(out, Slot::Subscribe);
        call(out, Slot::SignIn, {QStringLiteral("1000")});
        out.byte(1);
        fuzz::centre::writeValue(out, QStringLiteral("not-the-password"));
        call(out, Slot::FetchFile);
        out.byte(0);
        write(target, QStringLiteral("wrong-password"), out.bytes());
    }
}

// What a desktop sends on a new connection until it is signed in, read on its way to a real
// centre server: the protocol's greeting, the session it acquires and its sign-in.
QByteArray desktopHello(Centre& c)
{
    const std::shared_ptr<sim::SimOrvBackend>& backend = c.backend();
    sim::CentreServerOptions options;
    options.trust = Centre::trust(c.dbUrl());
    sim::CentreServer centre(backend, options);
    QTcpServer relay;
    // Port 0 lets the system choose free ports, so parallel runs do not collide. The desktop is
    // given the relay's port below, which puts the relay between it and the centre.
    if (!centre.listen(QHostAddress::LocalHost, 0) || !relay.listen(QHostAddress::LocalHost, 0))
        fuzz::fail("no loopback port", relay.errorString());
    host::RemoteCentreOptions o;
    o.port = relay.serverPort();
    o.workNo = QStringLiteral("1000");
    o.password = Centre::password();
    o.plain = true; // the centre here speaks plain TCP: its messages are what is fuzzed
    host::RemoteOrvBackend desk(o);
    desk.start(0, nullptr);
    QTcpSocket upstream;
    upstream.connectToHost(QHostAddress::LocalHost, centre.port());
    // The accepted socket is a child of the relay. Declared after it, this pointer deletes the
    // socket first, and the relay does not delete it a second time.
    std::unique_ptr<QTcpSocket> downstream;
    QByteArray sent;
    const QDeadlineTimer deadline(5000);
    // The sockets make progress only while events are processed, so the loop polls in short turns
    // and does not block on one of them. Five seconds bound the wait.
    while (!desk.isUp() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!downstream && relay.hasPendingConnections())
            downstream.reset(relay.nextPendingConnection());
        // Until both ends are connected nothing is read; what the desktop has sent by then waits
        // in its socket's buffer and is not lost.
        if (!downstream || upstream.state() != QAbstractSocket::ConnectedState)
            continue;
        // Read once, then both recorded and forwarded, since a second readAll would not return
        // these bytes again. The centre's replies pass through without being recorded.
        const QByteArray up = downstream->readAll();
        sent += up;
        upstream.write(up);
        downstream->write(upstream.readAll());
    }
    if (!desk.isUp())
        fuzz::fail("the desktop did not sign in through the relay");
    // The fuzz target says the link's hello itself: the seed starts where the session does.
    if (sent.startsWith("MONVISTA-LINK"))
        sent.remove(0, sent.indexOf('\n') + 1);
    return sent;
}

} // namespace

void centreSeeds(const WriteSeed& write)
{
    // One centre serves all the session seeds, so the client answers and server requests come from
    // the same database and files.
    Centre centre;
    clientSeeds(centre, write);
    serverSeeds(centre, write);
    write(QStringLiteral("centre_server"), QStringLiteral("raw-desktop-hello"),
          '\xFF' + desktopHello(centre));
    // A keyframe of the small centre, and a change: a status, an address, the statistics, a queue.
    const host::centre::CentrePicture before = fuzz::smallPicture();
    host::centre::CentrePicture after = before;
    // Each edit alters one value in a copy: byte 100 of the first agent's record goes from 1 to 7,
    // its time moves by a second, the second agent's address 0x7F000002 becomes 0, and the first
    // calls byte goes from 2 to 9. The change frame thus has several separate parts to carry.
    after.statuses[100] = 7;
    after.statusSinceMs[0] += 1000;
    after.ips[1] = 0;
    after.calls[0] = 9;
    after.skillQueues[1][40] = 2;
    after.hotlines[0].slots[1][0] = 4;
    write(QStringLiteral("centre_picture"), QStringLiteral("keyframe"),
          fuzz::fuzzInputOf(host::centre::encodeKeyframe(1, before)));
    write(QStringLiteral("centre_picture"), QStringLiteral("change"),
          fuzz::fuzzInputOf(*host::centre::encodeChange(2, before, after)));
    // The same change with header and compression kept, behind 0x80. The two seeds before it hold
    // unpacked content behind 0 or 1, so mutations there reach the content directly.
    write(QStringLiteral("centre_picture"), QStringLiteral("whole-change-frame"),
          '\x80' + *host::centre::encodeChange(2, before, after));
}

} // namespace seed
