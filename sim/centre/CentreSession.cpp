#include "sim/centre/CentreSession.h"

#include "host/centre/CentreWire.h"
#include "host/centre/RoleImageBatch.h"
#include "platform/core/VariantArray.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <cstring>

namespace sim {

namespace {

constexpr int kMaxBatch = 100;

bool parseWorkNo(const QString& text, quint16& workNo)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    if (!ok || value == 0 || value > 0xFFFF)
        return false;
    workNo = quint16(value);
    return true;
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool sameSecret(const QString& a, const QString& b)
{
    const QByteArray x = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray y = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    int diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= x[i] ^ y[i];
    return diff == 0 && !b.isEmpty();
}

// Each desktop's own CTI extension: 8001 for the first supervisor (1000), as on an embedded
// desktop, and clear of the agents' 60001 and up.
QString extensionOf(quint16 workNo)
{
    return workNo >= 1000 && workNo <= 2998 ? QString::number(7001 + workNo)
                                            : QStringLiteral("9%1").arg(workNo, 5, 10, QLatin1Char('0'));
}

QVariantMap refused(const QString& reason)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), reason}};
}

} // namespace

QString CentreSession::rightFor(const char* operation)
{
    static const QHash<QByteArray, QString> rights{
        {"monitorPhone", QStringLiteral("actPhoneMonitor")},
        {"monitorScreen", QStringLiteral("actVNC")},
        {"doCcsPhoneInsert", QStringLiteral("actPhoneInsert")},
        {"doCcsForceGetPhone", QStringLiteral("actForceGetPhone")},
        {"releaseCall", QStringLiteral("actPhoneRealse")},
        {"doCcsForceFree", QStringLiteral("actForceFree")},
        {"doCcsForceBusy", QStringLiteral("actForceBusy")},
        {"doCcsForceOut", QStringLiteral("actForceOut")},
        {"callInnerEx", QStringLiteral("actCallInner")},
    };
    return rights.value(QByteArray(operation));
}

QList<QList<int>> CentreSession::slotSignatures()
{
    const CentreSessionSourceAPI<CentreSession> api(nullptr);
    QList<QList<int>> out;
    for (int m = 0; m < api.methodCount(); ++m) {
        QList<int>& types = out.emplace_back();
        for (int p = 0; p < api.methodParameterCount(m); ++p)
            types.append(api.methodParameterType(m, p));
    }
    return out;
}

CentreSession::CentreSession(std::shared_ptr<SimOrvBackend> backend, CentreAddresses addresses,
                             QString viewerPassword, SignedInSet signedInSet,
                             std::shared_ptr<const QList<SharedFile>> files,
                             std::shared_ptr<SnapshotCache> cache, QObject* parent)
    : CentreSessionSource(parent), m_backend(std::move(backend)), m_addresses(std::move(addresses)),
      m_viewerPassword(std::move(viewerPassword)), m_signedIn(std::move(signedInSet)),
      m_files(std::move(files)), m_cache(std::move(cache))
{
    connect(m_backend.get(), &SimOrvBackend::deskEvent, this, &CentreSession::onDeskEvent);
    connect(m_backend.get(), &SimOrvBackend::rightsChanged, this, [this](quint16 who) {
        if (signedIn() && (who == 0 || who == m_workNo))
            Q_EMIT changeAfterCcsMenuClick();
    });
}

CentreSession::~CentreSession()
{
    signOut();
}

QVariantMap CentreSession::signIn(const QString& workNo, const QString& password)
{
    quint16 w = 0;
    if (signedIn())
        return refused(QStringLiteral("already signed in"));
    if (!parseWorkNo(workNo, w) || !sameSecret(password, m_viewerPassword))
        return refused(QStringLiteral("wrong worker number or password"));
    if (m_signedIn->contains(w))
        return refused(QStringLiteral("worker %1 is signed in at another desktop").arg(w));
    m_signedIn->insert(w);
    m_workNo = w;
    m_backend->addSupervisor(w);
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("workNo"), int(w)},
            {QStringLiteral("dn"), extensionOf(w)},
            {QStringLiteral("dbUrl"), m_addresses.dbUrl},
            {QStringLiteral("ctiHost"), m_addresses.ctiHost},
            {QStringLiteral("ctiPort"), m_addresses.ctiPort},
            {QStringLiteral("ctiUser"), m_addresses.ctiUser},
            {QStringLiteral("ctiPassword"), m_addresses.ctiPassword}};
}

bool CentreSession::signOut()
{
    if (!signedIn())
        return false;
    const quint16 w = std::exchange(m_workNo, 0);
    m_signedIn->remove(w);
    m_backend->removeSupervisor(w);
    return true;
}

QVariantList CentreSession::sharedFiles()
{
    QVariantList out;
    if (!signedIn())
        return out;
    for (const SharedFile& f : *m_files)
        out.append(QVariant(QVariantList{f.path, qlonglong(f.bytes.size()), f.sha1}));
    return out;
}

QByteArray CentreSession::fetchFile(const QString& path)
{
    if (!signedIn())
        return {};
    // Only the files listed: a name from the desktop never reaches the file system.
    for (const SharedFile& f : *m_files) {
        if (f.path == path)
            return f.bytes;
    }
    return {};
}

bool CentreSession::allowed(const char* operation) const
{
    return signedIn() && m_backend->rightGranted(rightFor(operation), m_workNo);
}

bool CentreSession::ownWorkNo(const QString& text) const
{
    quint16 w = 0;
    return signedIn() && parseWorkNo(text, w) && w == m_workNo;
}

QVariant CentreSession::openBySql(const QString& serverFlag, const QString& sql, const QVariantList& params)
{
    platform::DataPacket packet;
    if (!signedIn() || !m_backend->openBySql(serverFlag, sql, params, packet))
        return {};
    return host::wire::packetToWire(packet);
}

QVariant CentreSession::openByServerFlag(const QString& serverFlag, const QString& paramText)
{
    platform::DataPacket packet;
    if (!signedIn() || !m_backend->openByServerFlag(serverFlag, paramText, packet))
        return {};
    return host::wire::packetToWire(packet);
}

// The centre runs no statement from a desktop that writes.
bool CentreSession::commonMultiSql(const QString&, const QVariantList&, bool)
{
    return false;
}

// No right names the role pictures: any signed-in supervisor may set them, with values bound and
// sized to the table's columns.
bool CentreSession::saveRoleImages(const QVariantList& entries)
{
    if (!signedIn() || entries.size() > host::kMaxRoleImages)
        return false;
    QList<host::RoleImageEntry> pairs;
    pairs.reserve(entries.size());
    for (const QVariant& v : entries) {
        const QVariantList pair = v.toList();
        if (pair.size() != 2 || pair[0].typeId() != QMetaType::QString ||
            pair[1].typeId() != QMetaType::QString)
            return false;
        pairs.append({pair[0].toString(), pair[1].toString()});
    }
    return host::roleImagesFit(pairs) &&
           m_backend->commonMultiSql(QStringLiteral("ORVSC_SELFSQL"), host::roleImageBatch(pairs), true);
}

// Both procedures take the supervisor's own worker number: another's list is not this desk's.
QVariant CentreSession::storeProcedure(const QString& name, const QString& paramText)
{
    QVariant result;
    if (!ownWorkNo(paramText) || !m_backend->storeProcedure(name, paramText, result))
        return {};
    return host::wire::toWire(result);
}

QVariant CentreSession::callDll(const QString& libraryName, const QVariant& in, bool flag)
{
    QVariant out;
    if (!signedIn() || !m_backend->callDll(libraryName, host::wire::fromWire(in), out, flag))
        return {};
    return QVariantList{host::wire::toWire(out)};
}

QString CentreSession::getSysParam(const QString& paramClass, const QString& paramId)
{
    return signedIn() ? m_backend->getSysParam(paramClass, paramId) : QString();
}

QVariant CentreSession::getPublicData(const QString& name)
{
    platform::DataPacket packet;
    if (!signedIn() || !m_backend->getPublicData(name, packet))
        return {};
    return host::wire::packetToWire(packet);
}

bool CentreSession::queryComponentEnable(const QString& actionName)
{
    return signedIn() && m_backend->rightGranted(actionName, m_workNo);
}

QVariant CentreSession::queryAgentStatusEx2(const QVariantList& workNos)
{
    if (!signedIn() || workNos.size() > kMaxBatch)
        return {};
    QList<quint16> list;
    for (const QVariant& v : workNos) {
        bool ok = false;
        const int w = v.toInt(&ok);
        if (!ok || w <= 0 || w > 0xFFFF)
            return {};
        list.append(quint16(w));
    }
    std::vector<TAgentStatusRec> records;
    if (!m_backend->queryAgentStatusEx2(list, records))
        return {};
    return host::wire::recordsToBytes(records);
}

QString CentreSession::queryAgentIPAddress(int workNo)
{
    return signedIn() ? m_backend->queryAgentIPAddress(workNo) : QString();
}

QByteArray CentreSession::querySysStatus()
{
    TDBCCC_SYSTEM_INFO info;
    return signedIn() && m_backend->querySysStatus(info) ? info.toByteArray() : QByteArray();
}

QByteArray CentreSession::queryCallStatisticsInfo()
{
    TDBCCC_CALL_STATIC_INFO info;
    return signedIn() && m_backend->queryCallStatisticsInfo(info) ? info.toByteArray() : QByteArray();
}

QVariant CentreSession::queryAcdIds()
{
    QList<int> ids;
    if (!signedIn() || !m_backend->queryAcdIds(ids))
        return {};
    QVariantList out;
    for (int id : ids)
        out.append(id);
    return out;
}

QByteArray CentreSession::querySkillQueueStat(int skillId)
{
    QByteArray buffer;
    return signedIn() && m_backend->querySkillQueueStat(skillId, buffer) ? buffer : QByteArray();
}

QByteArray CentreSession::querySkillInfo(int skillId)
{
    TSkillInfoEx info;
    return signedIn() && m_backend->querySkillInfo(skillId, info) ? info.toByteArray() : QByteArray();
}

QVariant CentreSession::queryTotalAgentAbstract()
{
    std::vector<TDBCCC_AGENT_ABSTRACT> records;
    if (!signedIn() || !m_backend->queryTotalAgentAbstract(records))
        return {};
    return host::wire::recordsToBytes(records);
}

namespace {

QByteArray workNoBytes(const QList<quint16>& workNos)
{
    QByteArray out(workNos.size() * 2, '\0');
    for (qsizetype i = 0; i < workNos.size(); ++i)
        qToLittleEndian(workNos[i], out.data() + 2 * i);
    return out;
}

// A skill's queue buffer is mostly room for lists; the desktop fills the rest with zeros again.
// Every pass snapshot trims one 36,000-byte buffer a skill: eight bytes at a time.
QByteArray withoutTrailingZeros(QByteArray buffer)
{
    const char* data = buffer.constData();
    qsizetype end = buffer.size();
    for (quint64 word = 0; end >= qsizetype(sizeof word); end -= qsizetype(sizeof word)) {
        std::memcpy(&word, data + end - qsizetype(sizeof word), sizeof word);
        if (word != 0)
            break;
    }
    while (end > 0 && data[end - 1] == '\0')
        --end;
    buffer.truncate(end);
    return buffer;
}

} // namespace

QVariantMap CentreSession::passSnapshot()
{
    if (!signedIn())
        return {};
    const SimOrvBackend::Stamp now = m_backend->stamp();
    if (m_cache->stamp == now)
        return m_cache->snapshot;
    QList<quint16> workNos;
    std::vector<TAgentStatusRec> statuses;
    m_backend->allStatuses(workNos, statuses);
    QVariantList skills;
    if (const QVariant ids = queryAcdIds(); ids.isValid()) {
        for (const QVariant& id : ids.toList())
            skills.append(QVariant(QVariantList{id, withoutTrailingZeros(querySkillQueueStat(id.toInt())),
                                                querySkillInfo(id.toInt())}));
    }
    m_cache->stamp = now;
    m_cache->snapshot = {{QStringLiteral("workNos"), workNoBytes(workNos)},
                         {QStringLiteral("statuses"), host::wire::recordsToBytes(statuses)},
                         {QStringLiteral("sys"), querySysStatus()},
                         {QStringLiteral("calls"), queryCallStatisticsInfo()},
                         {QStringLiteral("skills"), skills}};
    return m_cache->snapshot;
}

QVariantMap CentreSession::agentAddresses()
{
    if (!signedIn())
        return {};
    const SimOrvBackend::Stamp now = m_backend->stamp();
    if (m_cache->addressStamp != now) {
        QList<quint16> workNos;
        const std::vector<quint32> ips = m_backend->allAddresses(workNos);
        // Four bytes an agent (0: none) rather than a text each: the list goes to every desktop.
        QByteArray packed(qsizetype(ips.size()) * 4, '\0');
        for (size_t i = 0; i < ips.size(); ++i)
            qToLittleEndian(ips[i], packed.data() + 4 * i);
        m_cache->addressStamp = now;
        m_cache->addresses = {{QStringLiteral("workNos"), workNoBytes(workNos)},
                              {QStringLiteral("ips"), packed}};
    }
    return m_cache->addresses;
}

bool CentreSession::getIsSignin()
{
    return signedIn() && m_backend->isSignedIn(m_workNo);
}

bool CentreSession::getIsTalking()
{
    return signedIn() && m_backend->isTalking(m_workNo);
}

QString CentreSession::getWorkerNo()
{
    return signedIn() ? QString::number(m_workNo) : QString();
}

int CentreSession::getCallType()
{
    return signedIn() ? m_backend->callType(m_workNo) : 0;
}

QByteArray CentreSession::getCallingInfo()
{
    TCallingInfo info;
    return signedIn() && m_backend->callingInfo(m_workNo, info) ? info.toByteArray() : QByteArray();
}

bool CentreSession::monitorPhone(int workNo)
{
    return allowed("monitorPhone") && m_backend->monitorPhoneFor(m_workNo, workNo);
}

bool CentreSession::monitorScreen(int workNo)
{
    return allowed("monitorScreen") && m_backend->monitorScreenFor(m_workNo, workNo);
}

bool CentreSession::orvscSendMsg(int workNo, const QString& text)
{
    return signedIn() && m_backend->orvscSendMsg(workNo, text);
}

bool CentreSession::beListen(const QString& workNo)
{
    return signedIn() && m_backend->beListen(workNo);
}

bool CentreSession::doCcsForceFree(const QString& workNo)
{
    return allowed("doCcsForceFree") && m_backend->doCcsForceFree(workNo);
}

bool CentreSession::doCcsForceBusy(const QString& workNo)
{
    return allowed("doCcsForceBusy") && m_backend->doCcsForceBusy(workNo);
}

bool CentreSession::doCcsForceOut(const QString& workNo)
{
    return allowed("doCcsForceOut") && m_backend->doCcsForceOut(workNo);
}

int CentreSession::callInnerEx(const QString& workNo)
{
    return allowed("callInnerEx") ? m_backend->callInnerFor(m_workNo, workNo) : 0;
}

bool CentreSession::doCcsPhoneInsert()
{
    return allowed("doCcsPhoneInsert") && m_backend->phoneInsertFor(m_workNo);
}

bool CentreSession::doCcsForceGetPhone()
{
    return allowed("doCcsForceGetPhone") && m_backend->forceGetPhoneFor(m_workNo);
}

bool CentreSession::releaseCall()
{
    return allowed("releaseCall") && m_backend->releaseCallFor(m_workNo);
}

// The agent must be one this supervisor may check (the QC permission table).
bool CentreSession::mayCheck(quint16 agentWorkNo)
{
    QVariant result;
    if (!m_backend->storeProcedure(QStringLiteral("ORVSC_P_QC_GETCANEVTSTAFF"), QString::number(m_workNo),
                                   result))
        return false;
    const platform::DataPacket permitted = platform::dataPacketFrom(platform::varArrayGet(result, 3));
    for (const QVariantList& row : permitted.rows) {
        if (row.value(0).toInt() == agentWorkNo)
            return true;
    }
    return false;
}

// A QC request (code 301) must come from this desk's supervisor, for an agent they may check.
bool CentreSession::sendCcsMessage(int targetWorkNo, const QByteArray& message)
{
    if (!signedIn() || targetWorkNo <= 0 || targetWorkNo > 0xFFFF)
        return false;
    if (message.size() >= 12 && qFromLittleEndian<qint32>(message.constData() + 8) == 301 &&
        (qFromLittleEndian<qint32>(message.constData()) != m_workNo || !mayCheck(quint16(targetWorkNo))))
        return false;
    return m_backend->sendCcsMessage(targetWorkNo, message);
}

// Its arrival is what keeps the connection open; the answer is what keeps the desktop's link up.
bool CentreSession::heartbeat()
{
    return signedIn();
}

void CentreSession::onDeskEvent(quint16 supervisor, int messageId, const QByteArray& record, bool release)
{
    if (!signedIn() || supervisor != m_workNo)
        return;
    if (release)
        Q_EMIT releaseSuccess();
    else
        Q_EMIT receiveMessage(messageId, record);
}

} // namespace sim
