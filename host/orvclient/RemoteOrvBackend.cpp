#include "host/orvclient/RemoteOrvBackend.h"

#include "host/orvclient/CentreLink.h"
#include "host/orvclient/SharedFileCopy.h"
#include "host/centre/CentreWire.h"
#include "platform/core/LogFile.h"
#include "platform/core/ProgramDir.h"
#include "rep_CentreSession_replica.h"

namespace host {

namespace {

using Replica = CentreSessionReplica;

} // namespace

RemoteOrvBackend::RemoteOrvBackend(RemoteCentreOptions options) : m_options(std::move(options))
{
    m_thread.setObjectName(QStringLiteral("centre-link"));
    m_link = new CentreLink(m_options);
    m_link->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_link, &QObject::deleteLater);
    m_thread.start();
}

RemoteOrvBackend::~RemoteOrvBackend()
{
    m_link->jobs().run([link = m_link] { link->close(); });
    m_thread.quit();
    m_thread.wait();
}

bool RemoteOrvBackend::start(int timeoutMs, QString* error)
{
    m_link->expectSignIn();
    m_link->jobs().post([link = m_link] { link->open(); });
    return m_link->waitUp(timeoutMs, error);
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

template <typename T, typename Fetch>
std::shared_ptr<const T> RemoteOrvBackend::fresh(Fresh<T>& slot, Fetch fetch)
{
    if (m_options.snapshotMaxAgeMs <= 0)
        return nullptr;
    const auto maxAge = std::chrono::milliseconds(m_options.snapshotMaxAgeMs);
    auto current = [&]() -> std::shared_ptr<const T> {
        std::lock_guard guard(m_cacheLock);
        return slot.value && std::chrono::steady_clock::now() - slot.at < maxAge ? slot.value : nullptr;
    };
    if (auto value = current())
        return value;
    std::lock_guard fetching(m_fetchLock);
    if (auto value = current()) // fetched by another caller meanwhile
        return value;
    std::optional<T> got = fetch();
    if (!got)
        return nullptr;
    auto value = std::make_shared<const T>(std::move(*got));
    std::lock_guard guard(m_cacheLock);
    slot.value = value;
    slot.at = std::chrono::steady_clock::now();
    return value;
}

std::shared_ptr<const PassSnapshot> RemoteOrvBackend::snapshot()
{
    return fresh(m_snapshot, [this]() -> std::optional<PassSnapshot> {
        const auto v = m_link->call([](Replica& r) { return r.passSnapshot(); });
        return v ? PassSnapshot::fromWire(v->toMap()) : std::nullopt;
    });
}

std::shared_ptr<const AddressBook> RemoteOrvBackend::addresses()
{
    return fresh(m_addresses, [this]() -> std::optional<AddressBook> {
        const auto v = m_link->call([](Replica& r) { return r.agentAddresses(); });
        return v ? AddressBook::fromWire(v->toMap()) : std::nullopt;
    });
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
        it = m_dotted.insert(ip, AddressBook::dotted(ip));
    }
    return *it;
}

// After an operation of this desktop its next query sees the centre as it is now.
void RemoteOrvBackend::invalidate()
{
    std::lock_guard guard(m_cacheLock);
    m_snapshot.value.reset();
    m_addresses.value.reset();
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
    invalidate();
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
    invalidate();
    return v && v->toBool();
}

bool RemoteOrvBackend::storeProcedure(const QString& name, const QString& paramText, QVariant& result)
{
    const auto v = m_link->call([=](Replica& r) { return r.storeProcedure(name, paramText); });
    if (!v || !v->isValid())
        return false;
    result = wire::fromWire(*v);
    return true;
}

bool RemoteOrvBackend::callDll(const QString& libraryName, const QVariant& in, QVariant& out, bool flag)
{
    const QVariant w = wire::toWire(in);
    const auto v = m_link->call([=](Replica& r) { return r.callDll(libraryName, w, flag); });
    const QVariantList answer = v ? v->toList() : QVariantList();
    if (answer.size() != 1)
        return false;
    out = wire::fromWire(answer.first());
    return true;
}

QString RemoteOrvBackend::getSysParam(const QString& paramClass, const QString& paramId)
{
    const auto v = m_link->call([=](Replica& r) { return r.getSysParam(paramClass, paramId); });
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
    if (!v)
        return false;
    enabled = v->toBool();
    return true;
}

bool RemoteOrvBackend::queryAgentStatusEx2(const QList<quint16>& workNos, std::vector<TAgentStatusRec>& out)
{
    QVariantList list;
    list.reserve(workNos.size());
    for (quint16 w : workNos)
        list.append(int(w));
    out.clear();
    if (workNos.size() > 100)
        return false;
    if (const auto s = snapshot()) {
        s->statuses(workNos, out);
        return true;
    }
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
    if (const auto book = addresses())
        return dottedText(book->ip(workNo));
    const auto v = m_link->call([=](Replica& r) { return r.queryAgentIPAddress(workNo); });
    return v ? v->toString() : QString();
}

bool RemoteOrvBackend::querySysStatus(TDBCCC_SYSTEM_INFO& out)
{
    if (const auto s = snapshot())
        return s->sysStatus(out);
    const auto v = m_link->call([](Replica& r) { return r.querySysStatus(); });
    return v && wire::recordFromBytes(v->toByteArray(), out);
}

bool RemoteOrvBackend::queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& out)
{
    if (const auto s = snapshot())
        return s->callStatistics(out);
    const auto v = m_link->call([](Replica& r) { return r.queryCallStatisticsInfo(); });
    return v && wire::recordFromBytes(v->toByteArray(), out);
}

bool RemoteOrvBackend::queryAcdIds(QList<int>& skillIds)
{
    if (const auto s = snapshot()) {
        skillIds = s->skillIds();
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
    if (const auto s = snapshot())
        return s->skillQueueStat(skillId, buffer);
    const auto v = m_link->call([=](Replica& r) { return r.querySkillQueueStat(skillId); });
    if (!v || v->toByteArray().size() != ::kSkillQueueBufferSize)
        return false;
    buffer = v->toByteArray();
    return true;
}

bool RemoteOrvBackend::querySkillInfo(int skillId, TSkillInfoEx& out)
{
    if (const auto s = snapshot())
        return s->skillInfo(skillId, out);
    const auto v = m_link->call([=](Replica& r) { return r.querySkillInfo(skillId); });
    return v && wire::recordFromBytes(v->toByteArray(), out);
}

bool RemoteOrvBackend::queryTotalAgentAbstract(std::vector<TDBCCC_AGENT_ABSTRACT>& out)
{
    const auto v = m_link->call([](Replica& r) { return r.queryTotalAgentAbstract(); });
    if (!v || v->metaType() != QMetaType::fromType<QByteArray>())
        return false;
    auto records = wire::recordsFromBytes<TDBCCC_AGENT_ABSTRACT>(v->toByteArray());
    if (!records)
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
    return w ? QString::number(w) : m_options.workNo;
}

qint32 RemoteOrvBackend::getCallType()
{
    const auto v = m_link->call([](Replica& r) { return r.getCallType(); });
    return v ? v->toInt() : 0;
}

bool RemoteOrvBackend::getCallingInfo(TCallingInfo& out)
{
    out.clear();
    const auto v = m_link->call([](Replica& r) { return r.getCallingInfo(); });
    return v && wire::recordFromBytes(v->toByteArray(), out);
}

bool RemoteOrvBackend::monitorPhone(int workNo)
{
    invalidate();
    const auto v = m_link->call([=](Replica& r) { return r.monitorPhone(workNo); });
    return v && v->toBool();
}

bool RemoteOrvBackend::monitorScreen(int workNo)
{
    invalidate();
    const auto v = m_link->call([=](Replica& r) { return r.monitorScreen(workNo); });
    return v && v->toBool();
}

bool RemoteOrvBackend::orvscSendMsg(int workNo, const QString& text)
{
    const auto v = m_link->call([=](Replica& r) { return r.orvscSendMsg(workNo, text); });
    return v && v->toBool();
}

bool RemoteOrvBackend::beListen(const QString& workNo)
{
    const auto v = m_link->call([=](Replica& r) { return r.beListen(workNo); });
    return v && v->toBool();
}

bool RemoteOrvBackend::doCcsForceFree(const QString& workNo)
{
    invalidate();
    const auto v = m_link->call([=](Replica& r) { return r.doCcsForceFree(workNo); });
    return v && v->toBool();
}

bool RemoteOrvBackend::doCcsForceBusy(const QString& workNo)
{
    invalidate();
    const auto v = m_link->call([=](Replica& r) { return r.doCcsForceBusy(workNo); });
    return v && v->toBool();
}

bool RemoteOrvBackend::doCcsForceOut(const QString& workNo)
{
    invalidate();
    const auto v = m_link->call([=](Replica& r) { return r.doCcsForceOut(workNo); });
    return v && v->toBool();
}

qint16 RemoteOrvBackend::callInnerEx(const QString& workNo)
{
    invalidate();
    const auto v = m_link->call([=](Replica& r) { return r.callInnerEx(workNo); });
    return v ? qint16(v->toInt()) : 0;
}

bool RemoteOrvBackend::doCcsPhoneInsert()
{
    invalidate();
    const auto v = m_link->call([](Replica& r) { return r.doCcsPhoneInsert(); });
    return v && v->toBool();
}

bool RemoteOrvBackend::doCcsForceGetPhone()
{
    invalidate();
    const auto v = m_link->call([](Replica& r) { return r.doCcsForceGetPhone(); });
    return v && v->toBool();
}

bool RemoteOrvBackend::releaseCall()
{
    invalidate();
    const auto v = m_link->call([](Replica& r) { return r.releaseCall(); });
    return v && v->toBool();
}

bool RemoteOrvBackend::staffDoCcsPhoneRelease()
{
    return releaseCall();
}

bool RemoteOrvBackend::sendCcsMessage(int targetWorkNo, const QByteArray& message)
{
    invalidate();
    const auto v = m_link->call([=](Replica& r) { return r.sendCcsMessage(targetWorkNo, message); });
    return v && v->toBool();
}

void RemoteOrvBackend::addToWndList(platform::WindowHandle window)
{
    std::function<void(platform::WindowHandle)> hook;
    {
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
