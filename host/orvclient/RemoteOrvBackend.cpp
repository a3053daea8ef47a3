#include "host/orvclient/RemoteOrvBackend.h"

#include "host/centre/CentreWire.h"
#include "host/orvclient/CentreLink.h"
#include "host/orvclient/HotlineAnswer.h"
#include "host/orvclient/SharedFileCopy.h"
#include "platform/bus/BusSubscriber.h"
#include "platform/core/LogFile.h"
#include "platform/core/ProgramDir.h"
#include "rep_CentreSession_replica.h"

#include <QHostAddress>

#include <algorithm>
#include <chrono>

namespace host {

namespace {

using Replica = CentreSessionReplica;

} // namespace

RemoteOrvBackend::RemoteOrvBackend(RemoteCentreOptions options)
    : m_options(std::move(options)), m_mirror(std::make_unique<CentreMirror>())
{
    m_thread.setObjectName(QStringLiteral("centre-link"));
    m_link = new CentreLink(m_options, m_mirror.get());
    m_link->setBusHooks([this](const CentreGrant& g) { startBus(g); },
                        [this](const QByteArray& jwt, const QByteArray& seed) { renewBus(jwt, seed); });
    m_link->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_link, &QObject::deleteLater);
    m_thread.start();
    // A gap or a broken frame: the link asks for a keyframe, on its own thread.
    m_mirror->setKeyframeRequest([link = m_link] { link->jobs().post([link] { link->requestKeyframe(); }); });
}

// The connection first (no frame comes after it), then the mirror (no request after it), then
// the link's thread.
RemoteOrvBackend::~RemoteOrvBackend()
{
    m_link->jobs().run([link = m_link] { link->close(); });
    {
        std::lock_guard guard(m_busLock);
        m_bus.reset(); // its thread feeds the mirror: it goes first
    }
    m_mirror->stop();
    m_thread.quit();
    m_thread.wait();
}

bool RemoteOrvBackend::start(int timeoutMs, QString* error)
{
    m_link->expectSignIn();
    m_link->jobs().post([link = m_link] { link->open(); });
    return m_link->waitUp(timeoutMs, error);
}

// On the link's thread, at each sign-in with a bus user: a reader of its own, from the bus's last
// keyframe on. A bus that cannot be read leaves the link's push to bring the picture.
void RemoteOrvBackend::startBus(const CentreGrant& grant)
{
    QString error;
    const auto endpoint = platform::BusEndpoint::parse(m_options.busUrls, m_options.busCaFile, &error);
    std::lock_guard guard(m_busLock);
    m_bus.reset();
    if (!endpoint) {
        writeLog(QStringLiteral("the bus: %1; the picture comes over the centre link").arg(error), {});
        m_link->requestKeyframe();
        return;
    }
    platform::BusSubscriber::Options o;
    o.endpoint = *endpoint;
    o.credentials = {grant.busJwt, grant.busSeed};
    o.centreId = grant.busCentre;
    o.name = QStringLiteral("monvista-desk %1").arg(grant.workNo);
    m_bus = std::make_unique<platform::BusSubscriber>(
        o, [mirror = m_mirror.get()](platform::BusFrameKind, quint64, const QByteArray& bytes) {
            mirror->receive(bytes); // the frame's own header says what it is
        });
    m_bus->start();
}

void RemoteOrvBackend::renewBus(const QByteArray& jwt, const QByteArray& seed)
{
    std::lock_guard guard(m_busLock);
    if (m_bus)
        m_bus->setCredentials({jwt, seed});
}

QString RemoteOrvBackend::pictureSource() const
{
    std::lock_guard guard(m_busLock);
    if (!m_bus)
        return QStringLiteral("link");
    const platform::BusSubscriber::Status s = m_bus->status();
    return s.connected ? QStringLiteral("bus ") + s.url : QStringLiteral("bus (not connected)");
}

bool RemoteOrvBackend::isUp() const
{
    return m_link->isUp();
}

CentreGrant RemoteOrvBackend::grant() const
{
    return m_link->grant();
}

QString RemoteOrvBackend::statusText() const
{
    return m_link->statusText();
}

void RemoteOrvBackend::setStatusHook(std::function<void(bool, const QString&)> hook)
{
    m_link->setStatusHook(std::move(hook));
}

void RemoteOrvBackend::setEventObserver(EventObserver observer)
{
    m_link->setEventObserver(std::move(observer));
}

void RemoteOrvBackend::signOut()
{
    // Unlike the destructor this leaves the thread running, so the link object stays alive for
    // later calls.
    m_link->jobs().run([link = m_link] { link->close(); });
}

bool RemoteOrvBackend::syncFiles(const QString& folder, QString* error, int* copied)
{
    if (copied)
        *copied = 0;
    const auto list = m_link->call([](Replica& r) { return r.sharedFiles(); });
    if (!list) {
        *error = QStringLiteral("the centre did not list its files");
        return false;
    }
    for (const QVariant& value : list->toList()) {
        const std::optional<wire::SharedFileEntry> entry = wire::entryFromWire(value);
        if (!entry) {
            *error = QStringLiteral("the centre's list of files is malformed");
            return false;
        }
        if (holdsSharedFile(folder, *entry))
            continue;
        QByteArray packed;
        if (!fetchSharedFile(*entry, packed)) {
            *error = QStringLiteral("could not copy %1 from the centre").arg(entry->path);
            return false;
        }
        if (!writeSharedFile(folder, *entry, packed, error))
            return false;
        if (copied)
            ++*copied;
    }
    return true;
}

// The packed bytes in chunks, never more than listed: a failed answer or an empty or overlong
// chunk ends the copy.
bool RemoteOrvBackend::fetchSharedFile(const wire::SharedFileEntry& entry, QByteArray& packed)
{
    if (!safeSharedPath(entry.path))
        return false;
    while (packed.size() < entry.packedSize) {
        const qlonglong offset = packed.size();
        const auto answer =
            m_link->call([path = entry.path, offset](Replica& r) { return r.fetchFile(path, offset); });
        if (!answer || !answer->isValid())
            return false;
        const QByteArray chunk = answer->toByteArray();
        if (chunk.isEmpty() || chunk.size() > entry.packedSize - offset)
            return false;
        packed += chunk;
    }
    return true;
}

std::shared_ptr<const MirrorView> RemoteOrvBackend::view()
{
    struct Pinned
    {
        const RemoteOrvBackend* owner = nullptr;
        std::shared_ptr<const MirrorView> view;
        std::chrono::steady_clock::time_point at;
    };
    thread_local Pinned pinned;
    const auto now = std::chrono::steady_clock::now();
    if (pinned.owner == this && pinned.view &&
        now - pinned.at < std::chrono::milliseconds(m_options.passViewMs))
        return pinned.view;
    pinned = {this, m_mirror->view(), now};
    return pinned.view;
}

// The same few thousand PCs come back every address pass: each text is made once.
QString RemoteOrvBackend::dottedText(quint32 ip)
{
    if (ip == 0)
        return {};
    std::lock_guard guard(m_cacheLock);
    auto it = m_dotted.constFind(ip);
    if (it == m_dotted.cend()) {
        if (m_dotted.size() > 100000)
            m_dotted.clear(); // bounded whatever the centre sends
        it = m_dotted.insert(ip, QHostAddress(ip).toString());
    }
    return *it;
}

void RemoteOrvBackend::setWindowHooks(std::function<void(platform::WindowHandle)> added,
                                      std::function<void(platform::WindowHandle)> removed)
{
    std::lock_guard guard(m_hookLock);
    m_windowAdded = std::move(added);
    m_windowRemoved = std::move(removed);
}

namespace {
thread_local QString t_lastSqlError;
}

QString RemoteOrvBackend::lastSqlError()
{
    return t_lastSqlError;
}

int RemoteOrvBackend::writeStatement(const QString& sql, const QVariantList& params)
{
    const auto v = m_link->call([=](Replica& r) { return r.writeStatement(sql, params); });
    return v ? v->toInt() : -1;
}

bool RemoteOrvBackend::openBySql(const QString& serverFlag, const QString& sql, const QVariantList& params,
                                 platform::DataPacket& out)
{
    QString error;
    const auto v = m_link->callSql(serverFlag, sql, params, &error);
    const auto packet = v ? wire::packetFromWire(*v) : std::nullopt;
    if (!packet) {
        t_lastSqlError = v ? QStringLiteral("the centre sent a malformed packet") : error;
        return false;
    }
    t_lastSqlError.clear();
    out = *packet;
    return true;
}

bool RemoteOrvBackend::openByServerFlag(const QString& serverFlag, const QString& paramText,
                                        platform::DataPacket& out)
{
    // The hotlines' day is part of the picture.
    const int hotline = serverFlag == QLatin1String("ORV3_AM_GETSTATBYRNO0")   ? 0
                        : serverFlag == QLatin1String("ORV3_AM_GETSTATBYRNO1") ? 1
                                                                               : -1;
    if (const auto v = hotline >= 0 ? view() : nullptr)
        return hotlineAnswer(v->picture->hotlines[size_t(hotline)], m_mirror->centreNowMs(), paramText, out);
    const auto v = m_link->call([=](Replica& r) { return r.openByServerFlag(serverFlag, paramText); });
    const auto packet = v ? wire::packetFromWire(*v) : std::nullopt;
    if (packet)
        out = *packet;
    return packet.has_value();
}

// The centre runs no writing SQL from a desktop; the role-picture save goes as its own request.
bool RemoteOrvBackend::commonMultiSql(const QString& serverFlag, const QList<SqlStatement>& statements,
                                      bool inTransaction)
{
    // Both conditions must hold for the special route: the flag matches and roleImagesOfBatch
    // recognises the batch. Any other batch is forwarded as it is, and the centre decides on it.
    if (QList<RoleImageEntry> entries;
        serverFlag == QLatin1String("ORVSC_SELFSQL") && roleImagesOfBatch(statements, entries))
        return saveRoleImages(entries);
    const QVariantList w = wire::statementsToWire(statements);
    const auto v = m_link->call([=](Replica& r) { return r.commonMultiSql(serverFlag, w, inTransaction); });
    return v && v->toBool();
}

bool RemoteOrvBackend::saveRoleImages(const QList<RoleImageEntry>& entries)
{
    QVariantList w;
    w.reserve(entries.size());
    for (const RoleImageEntry& e : entries)
        w.append(QVariant(QVariantList{e.first, e.second}));
    const auto v = m_link->call([=](Replica& r) { return r.saveRoleImages(w); });
    return v && v->toBool();
}

bool RemoteOrvBackend::storeProcedure(const QString& name, const QString& paramText, QVariant& result)
{
    const auto v = m_link->call([=](Replica& r) { return r.storeProcedure(name, paramText); });
    // An answer can arrive and still hold an invalid variant; that counts as failure and leaves
    // the result untouched.
    if (!v || !v->isValid())
        return false;
    result = wire::fromWire(*v);
    return true;
}

bool RemoteOrvBackend::callDll(const QString& libraryName, const QVariant& in, QVariant& out, bool flag)
{
    const QVariant w = wire::toWire(in);
    const auto v = m_link->call([=](Replica& r) { return r.callDll(libraryName, w, flag); });
    // The output comes wrapped in a list of one, which tells an empty output from a failure: a
    // list holding one invalid value is a success, an empty list is not.
    const QVariantList answer = v ? v->toList() : QVariantList();
    if (answer.size() != 1)
        return false;
    out = wire::fromWire(answer.first());
    return true;
}

QString RemoteOrvBackend::getSysParam(const QString& paramClass, const QString& paramId)
{
    const auto v = m_link->call([=](Replica& r) { return r.getSysParam(paramClass, paramId); });
    // Empty text stands both for an unknown parameter and for a centre that did not answer.
    return v ? v->toString() : QString();
}

bool RemoteOrvBackend::getPublicData(const QString& name, platform::DataPacket& out)
{
    const auto v = m_link->call([=](Replica& r) { return r.getPublicData(name); });
    const auto packet = v ? wire::packetFromWire(*v) : std::nullopt;
    if (packet)
        out = *packet;
    return packet.has_value();
}

bool RemoteOrvBackend::queryComponentEnable(const QString& actionName, bool& enabled)
{
    const auto v = m_link->call([=](Replica& r) { return r.queryComponentEnable(actionName); });
    // The return value says whether an answer came, and the flag carries the answer itself;
    // without one the flag keeps its old value.
    if (!v)
        return false;
    enabled = v->toBool();
    return true;
}

namespace {

int skillIndex(const centre::CentrePicture& p, int skillId)
{
    return int(p.skillIds.indexOf(skillId));
}

} // namespace

bool RemoteOrvBackend::queryAgentStatusEx2(const QList<quint16>& workNos, std::vector<TAgentStatusRec>& out)
{
    out.clear();
    if (workNos.size() > 100)
        return false;
    if (const auto v = view()) {
        // Seconds in status from the status's start and the centre's clock, as the centre counts them.
        const qint64 now = m_mirror->centreNowMs();
        out.reserve(size_t(workNos.size()));
        for (quint16 workNo : workNos) {
            const int i = v->agentIndex->value(workNo, -1);
            if (i < 0)
                continue;
            TAgentStatusRec& rec = out.emplace_back();
            rec.assign(v->picture->statuses.constData() + qsizetype(i) * centre::kStatusRecordSize,
                       TAgentStatusRec::Size);
            rec.setStatusSeconds(quint32(std::max<qint64>(0, now - v->picture->statusSinceMs[i]) / 1000));
        }
        return true;
    }
    QVariantList list;
    list.reserve(workNos.size());
    for (quint16 w : workNos)
        list.append(int(w));
    const auto v = m_link->call([=](Replica& r) { return r.queryAgentStatusEx2(list); });
    if (!v || v->metaType() != QMetaType::fromType<QByteArray>())
        return false;
    auto records = wire::recordsFromBytes<TAgentStatusRec>(v->toByteArray());
    if (!records || records->size() > size_t(workNos.size()))
        return false;
    out = std::move(*records);
    return true;
}

QString RemoteOrvBackend::queryAgentIPAddress(int workNo)
{
    if (const auto v = view()) {
        const int i = v->agentIndex->value(quint16(workNo), -1);
        return workNo > 0 && workNo <= 0xFFFF && i >= 0 ? dottedText(v->picture->ips[i]) : QString();
    }
    const auto v = m_link->call([=](Replica& r) { return r.queryAgentIPAddress(workNo); });
    return v ? v->toString() : QString();
}

bool RemoteOrvBackend::querySysStatus(TDBCCC_SYSTEM_INFO& out)
{
    if (const auto v = view())
        return wire::recordFromBytes(v->picture->sys, out);
    const auto v = m_link->call([](Replica& r) { return r.querySysStatus(); });
    return v && wire::recordFromBytes(v->toByteArray(), out);
}

bool RemoteOrvBackend::queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& out)
{
    if (const auto v = view())
        return wire::recordFromBytes(v->picture->calls, out);
    const auto v = m_link->call([](Replica& r) { return r.queryCallStatisticsInfo(); });
    return v && wire::recordFromBytes(v->toByteArray(), out);
}

bool RemoteOrvBackend::queryAcdIds(QList<int>& skillIds)
{
    if (const auto v = view()) {
        skillIds = QList<int>(v->picture->skillIds.begin(), v->picture->skillIds.end());
        return true;
    }
    const auto v = m_link->call([](Replica& r) { return r.queryAcdIds(); });
    if (!v || v->metaType() != QMetaType::fromType<QVariantList>())
        return false;
    skillIds.clear();
    for (const QVariant& id : v->toList())
        skillIds.append(id.toInt());
    return true;
}

bool RemoteOrvBackend::querySkillQueueStat(int skillId, QByteArray& buffer)
{
    if (const auto v = view()) {
        const int k = skillIndex(*v->picture, skillId);
        if (k < 0)
            return false;
        const QByteArray& queue = v->picture->skillQueues[k];
        buffer = QByteArray(queue.constData(), queue.size());
        return true;
    }
    const auto v = m_link->call([=](Replica& r) { return r.querySkillQueueStat(skillId); });
    if (!v || v->toByteArray().size() != ::kSkillQueueBufferSize)
        return false;
    buffer = v->toByteArray();
    return true;
}

bool RemoteOrvBackend::querySkillInfo(int skillId, TSkillInfoEx& out)
{
    if (const auto v = view()) {
        const int k = skillIndex(*v->picture, skillId);
        return k >= 0 && wire::recordFromBytes(v->picture->skillInfos[k], out);
    }
    const auto v = m_link->call([=](Replica& r) { return r.querySkillInfo(skillId); });
    return v && wire::recordFromBytes(v->toByteArray(), out);
}

bool RemoteOrvBackend::queryTotalAgentAbstract(std::vector<TDBCCC_AGENT_ABSTRACT>& out)
{
    const auto v = view();
    const QByteArray bytes = [&] {
        if (v)
            return v->picture->abstracts; // read below while the view is held
        const auto answer = m_link->call([](Replica& r) { return r.queryTotalAgentAbstract(); });
        return answer && answer->metaType() == QMetaType::fromType<QByteArray>() ? answer->toByteArray()
                                                                                 : QByteArray();
    }();
    auto records = wire::recordsFromBytes<TDBCCC_AGENT_ABSTRACT>(bytes);
    if (bytes.isEmpty() || !records)
        return false;
    out = std::move(*records);
    return true;
}

bool RemoteOrvBackend::getIsSignin()
{
    const auto v = m_link->call([](Replica& r) { return r.getIsSignin(); });
    return v && v->toBool();
}

bool RemoteOrvBackend::getIsTalking()
{
    const auto v = m_link->call([](Replica& r) { return r.getIsTalking(); });
    return v && v->toBool();
}

// Known from the sign-in, so it answers even while the centre is away.
QString RemoteOrvBackend::getWorkerNo()
{
    const int w = m_link->grant().workNo;
    // A work number of 0 in the grant means none is known from there, and the configured one is
    // used instead.
    return w ? QString::number(w) : m_options.workNo;
}

qint32 RemoteOrvBackend::getCallType()
{
    const auto v = m_link->call([](Replica& r) { return r.getCallType(); });
    return v ? v->toInt() : 0;
}

bool RemoteOrvBackend::getCallingInfo(TCallingInfo& out)
{
    // Cleared first, so that after a failure the caller finds a cleared record and not the
    // previous call's details.
    out.clear();
    const auto v = m_link->call([](Replica& r) { return r.getCallingInfo(); });
    return v && wire::recordFromBytes(v->toByteArray(), out);
}

bool RemoteOrvBackend::monitorPhone(int workNo)
{
    const auto v = m_link->call([=](Replica& r) { return r.monitorPhone(workNo); });
    return v && v->toBool();
}

bool RemoteOrvBackend::monitorScreen(int workNo)
{
    const auto v = m_link->call([=](Replica& r) { return r.monitorScreen(workNo); });
    return v && v->toBool();
}

bool RemoteOrvBackend::orvscSendMsg(int workNo, const QString& text)
{
    // Sending a text leaves the caches in place, unlike the monitor and force operations.
    const auto v = m_link->call([=](Replica& r) { return r.orvscSendMsg(workNo, text); });
    return v && v->toBool();
}

bool RemoteOrvBackend::beListen(const QString& workNo)
{
    const auto v = m_link->call([=](Replica& r) { return r.beListen(workNo); });
    // False means either that nobody listens or that no answer came; the caller cannot tell the
    // two apart.
    return v && v->toBool();
}

bool RemoteOrvBackend::doCcsForceFree(const QString& workNo)
{
    const auto v = m_link->call([=](Replica& r) { return r.doCcsForceFree(workNo); });
    return v && v->toBool();
}

bool RemoteOrvBackend::doCcsForceBusy(const QString& workNo)
{
    const auto v = m_link->call([=](Replica& r) { return r.doCcsForceBusy(workNo); });
    return v && v->toBool();
}

bool RemoteOrvBackend::doCcsForceOut(const QString& workNo)
{
    const auto v = m_link->call([=](Replica& r) { return r.doCcsForceOut(workNo); });
    return v && v->toBool();
}

qint16 RemoteOrvBackend::callInnerEx(const QString& workNo)
{
    const auto v = m_link->call([=](Replica& r) { return r.callInnerEx(workNo); });
    return v ? qint16(v->toInt()) : 0;
}

bool RemoteOrvBackend::doCcsPhoneInsert()
{
    const auto v = m_link->call([](Replica& r) { return r.doCcsPhoneInsert(); });
    return v && v->toBool();
}

bool RemoteOrvBackend::doCcsForceGetPhone()
{
    const auto v = m_link->call([](Replica& r) { return r.doCcsForceGetPhone(); });
    return v && v->toBool();
}

bool RemoteOrvBackend::releaseCall()
{
    const auto v = m_link->call([](Replica& r) { return r.releaseCall(); });
    return v && v->toBool();
}

bool RemoteOrvBackend::staffDoCcsPhoneRelease()
{
    // Sends the very same request as releaseCall(), which also drops the caches.
    return releaseCall();
}

bool RemoteOrvBackend::sendCcsMessage(int targetWorkNo, const QByteArray& message)
{
    const auto v = m_link->call([=](Replica& r) { return r.sendCcsMessage(targetWorkNo, message); });
    return v && v->toBool();
}

void RemoteOrvBackend::addToWndList(platform::WindowHandle window)
{
    std::function<void(platform::WindowHandle)> hook;
    {
        // The hook is copied under the lock and called after it is released, so a slow hook does
        // not hold up setWindowHooks(). A hook replaced in between may therefore still run once
        // more.
        std::lock_guard guard(m_hookLock);
        hook = m_windowAdded;
    }
    if (hook)
        hook(window);
}

void RemoteOrvBackend::removeFromWndList(platform::WindowHandle window)
{
    std::function<void(platform::WindowHandle)> hook;
    {
        std::lock_guard guard(m_hookLock);
        hook = m_windowRemoved;
    }
    if (hook)
        hook(window);
}

// The desktop's own log, as with the embedded centre.
void RemoteOrvBackend::writeLog(const QString& text, const QString& file)
{
    platform::appendLogLine(file.isEmpty() ? platform::logDir() + QStringLiteral("monvista-host.log") : file,
                            platform::timeStamped(text));
}

} // namespace host
