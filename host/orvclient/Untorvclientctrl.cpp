/*
 * Forwards the host client's operations to whatever backend host::orvBackend() returns at the
 * moment of the call, and brings backend events back to the live clients as Qt signals. Most
 * queries fill a local result and hand it over only on success, so a failed call leaves the
 * caller's variable alone. The skill list and the agent list are instead kept in the client and
 * read in the order load, select, read, under m_cursorLock. Events run the other way: a raise
 * function goes through deliverToClients, which calls the matching fire method on each registered
 * client.
 */
#include "host/orvclient/Untorvclientctrl.h"

#include "platform/core/LogFile.h"
#include "platform/core/ProgramDir.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <functional>

namespace {

// Live clients, so that a backend on any thread can raise their events.
QMutex g_clientsLock;
// Plain pointers, not owned. The constructor adds and the destructor removes an entry, and
// g_clientsLock must be held for each access.
QList<TOrvClient*> g_clients;

// Runs event for each registered client. On the application's thread the handlers have finished
// when this returns; from another thread the calls are only queued to the thread each client lives
// in, so the caller cannot count on their effects yet.
void deliverToClients(const std::function<void(TOrvClient*)>& event)
{
    // With no application object yet, or no longer, the thread counts as foreign and the calls are
    // queued.
    auto* app = QCoreApplication::instance();
    const bool onUiThread = app && QThread::currentThread() == app->thread();
    if (!onUiThread) {
        // A client cannot finish its destructor while we hold the lock; a posted call dies with it.
        QMutexLocker locker(&g_clientsLock);
        // The lambda copies event, because the caller's reference may be gone when the queued call
        // runs.
        for (TOrvClient* client : std::as_const(g_clients))
            QMetaObject::invokeMethod(
                client, [client, event] { event(client); }, Qt::QueuedConnection);
        return;
    }
    // The list is copied under the lock and the lock released before a handler runs. A handler
    // that creates or frees a client takes the same non-recursive lock and would otherwise block
    // itself, besides changing the list being walked.
    QList<QPointer<TOrvClient>> clients;
    {
        QMutexLocker locker(&g_clientsLock);
        for (TOrvClient* client : std::as_const(g_clients))
            clients.append(client);
    }
    // A handler may free a client (closing the bridge); the guard skips it then.
    for (const auto& client : std::as_const(clients)) {
        if (client)
            event(client.data());
    }
}

// Expands the format in one pass from left to right, so a percent sign inside an inserted argument
// is not expanded again. For example "agent %d at %x%%" with 12 and 255 gives "agent 12 at FF%". A
// conversion is one character long, without width or flags; with no argument left it is dropped,
// and surplus arguments are ignored.
QString formatLog(const QString& format, const QVariantList& args)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A percent sign at the very end is copied as it is; the test also keeps the ++i below
        // inside the text.
        if (c != u'%' || i + 1 >= format.size()) {
            out.append(c);
            continue;
        }
        const QChar conversion = format.at(++i);
        if (conversion == u'%') {
            out.append(u'%');
        } else if (next < args.size()) {
            // Only this branch advances next, so "%%" uses up no argument.
            const QVariant& arg = args.at(next++);
            // Both spellings give upper-case digits, and an argument that is not a number prints
            // as 0. Other letters all take the argument's own text form.
            if (conversion == u'x' || conversion == u'X')
                out.append(QString::number(arg.toLongLong(), 16).toUpper());
            else
                out.append(arg.toString());
        }
    }
    return out;
}

} // namespace

namespace host {

// The id and the bytes are captured by value, since a queued delivery may run after the caller has
// returned.
void raiseOrvReceiveMessage(int messageId, const QByteArray& data)
{
    deliverToClients([messageId, data](TOrvClient* c) { c->fireReceiveMessage(messageId, data); });
}

void raiseOrvReleaseSuccess()
{
    deliverToClients([](TOrvClient* c) { c->fireReleaseSuccess(); });
}

void raiseOrvChangeAfterCcsMenuClick()
{
    deliverToClients([](TOrvClient* c) { c->fireChangeAfterCCSMenuClick(); });
}

} // namespace host

// Registering comes last, because from then on another thread may queue events to this client. The
// owner becomes the QObject parent and so deletes the client with itself.
TOrvClient::TOrvClient(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("OrvClient"));
    QMutexLocker locker(&g_clientsLock);
    g_clients.append(this);
}

// The entry goes while the QObject base is still whole; taking the lock waits for a delivery that
// is just posting to this client.
TOrvClient::~TOrvClient()
{
    QMutexLocker locker(&g_clientsLock);
    g_clients.removeAll(this);
}

// The unnamed arguments are ignored. The empty QVariantList selects the bound overload, which does
// the work for both forms.
bool TOrvClient::OpenBySQL(const QString& serverFlag, const QString& sql, const QString& /*extra*/,
                           platform::DataPacket& data, int /*flag1*/, int /*flag2*/)
{
    return OpenBySQL(serverFlag, sql, QVariantList(), data);
}

bool TOrvClient::OpenBySQL(const QString& serverFlag, const QString& sql, const QVariantList& params,
                           platform::DataPacket& data)
{
    auto backend = host::orvBackend();
    if (!backend)
        return false;
    // The backend fills a local packet, so whatever it wrote before failing does not reach the
    // caller's data.
    platform::DataPacket result;
    if (!backend->openBySql(serverFlag, sql, params, result))
        return false;
    data = std::move(result);
    return true;
}

// Sends no SQL text, just the server flag and the parameter text. The two trailing flags are
// ignored, and data is replaced only on success.
bool TOrvClient::OpenByServerFlag(const QString& serverFlag, const QString& paramText,
                                  platform::DataPacket& data, int /*flag1*/, int /*flag2*/)
{
    auto backend = host::orvBackend();
    if (!backend)
        return false;
    platform::DataPacket result;
    if (!backend->openByServerFlag(serverFlag, paramText, result))
        return false;
    data = std::move(result);
    return true;
}

// Wraps each text as a statement with an empty second member, keeping the order, and passes the
// batch to the overload below. An empty list is still sent, as an empty batch.
bool TOrvClient::CommonMultiSQL(const QString& serverFlag, const QStringList& statements, bool inTransaction)
{
    QList<host::SqlStatement> batch;
    for (const QString& sql : statements)
        batch.append({sql, {}});
    return CommonMultiSQL(serverFlag, batch, inTransaction);
}

bool TOrvClient::CommonMultiSQL(const QString& serverFlag, const QList<host::SqlStatement>& statements,
                                bool inTransaction)
{
    auto backend = host::orvBackend();
    return backend && backend->commonMultiSql(serverFlag, statements, inTransaction);
}

bool TOrvClient::StoreProcedure(const QString& name, const QString& paramText, QVariant& result)
{
    auto backend = host::orvBackend();
    if (!backend)
        return false;
    // Kept apart from result, which must hold its old value when the procedure fails.
    QVariant value;
    if (!backend->storeProcedure(name, paramText, value))
        return false;
    result = value;
    return true;
}

// Unlike StoreProcedure, this passes out straight to the backend, so use it only when the call
// returns true.
bool TOrvClient::CallDll(const QString& libraryName, const QVariant& in, QVariant& out, bool flag)
{
    auto backend = host::orvBackend();
    return backend && backend->callDll(libraryName, in, out, flag);
}

// An empty string can mean a missing backend as well as an empty parameter value.
QString TOrvClient::GetSysParam(const QString& paramClass, const QString& paramId)
{
    auto backend = host::orvBackend();
    return backend ? backend->getSysParam(paramClass, paramId) : QString();
}

platform::DataPacket TOrvClient::GetPublicData(const QString& name)
{
    platform::DataPacket packet;
    // On failure a new empty packet is returned, not this one, which the backend may have filled
    // in part.
    auto backend = host::orvBackend();
    if (!backend || !backend->getPublicData(name, packet))
        return {};
    return packet;
}

// Test the return value before enabled: on failure enabled still holds what the caller put there.
bool TOrvClient::QueryComponentEnable(const QString& actionName, bool& enabled)
{
    auto backend = host::orvBackend();
    if (!backend)
        return false;
    bool value = false;
    if (!backend->queryComponentEnable(actionName, value))
        return false;
    enabled = value;
    return true;
}

// The caller's records must have room for min(count, 100) entries. With count 150 the first 100
// numbers are asked; if 80 records come back, 80 are copied and count becomes 80. On failure count
// and records stay untouched.
bool TOrvClient::QueryAgentStatusEx2(int& count, const quint16* workNos, TAgentStatusRec* records)
{
    auto backend = host::orvBackend();
    if (!backend || count <= 0 || !workNos || !records)
        return false;
    const int asked = std::min(count, 100);
    const QList<quint16> batch(workNos, workNos + asked);
    std::vector<TAgentStatusRec> answer;
    if (!backend->queryAgentStatusEx2(batch, answer))
        return false;
    // The answer may be shorter or longer than the request; the smaller size keeps the copy inside
    // both arrays.
    const int filled = std::min<int>(asked, int(answer.size()));
    std::copy_n(answer.begin(), filled, records);
    count = filled;
    return true;
}

QString TOrvClient::QueryAgentIPAddress(int workNo)
{
    auto backend = host::orvBackend();
    return backend ? backend->queryAgentIPAddress(workNo) : QString();
}

bool TOrvClient::QuerySysStatus(TDBCCC_SYSTEM_INFO& info)
{
    auto backend = host::orvBackend();
    return backend && backend->querySysStatus(info);
}

bool TOrvClient::QueryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& info)
{
    auto backend = host::orvBackend();
    return backend && backend->queryCallStatisticsInfo(info);
}

// The backend is asked before the lock is taken, so readers of the old list do not wait for it. On
// failure the old list and its selection remain.
bool TOrvClient::QueryAcdID()
{
    auto backend = host::orvBackend();
    QList<int> ids;
    if (!backend || !backend->queryAcdIds(ids))
        return false;
    QMutexLocker locker(&m_cursorLock);
    m_acdIds = ids;
    // The old index belonged to the old list. Until GetAcdIDByIdx succeeds again, GetAcdID returns
    // 0.
    m_acdIndex = -1;
    return true;
}

int TOrvClient::GetAcdNumber()
{
    QMutexLocker locker(&m_cursorLock);
    return int(m_acdIds.size());
}

// With three entries the indexes 0 to 2 are accepted; a refused one leaves the earlier selection
// in place. The selection is shared by all users of this client, while the lock covers a single
// call.
bool TOrvClient::GetAcdIDByIdx(int index)
{
    QMutexLocker locker(&m_cursorLock);
    if (index < 0 || index >= m_acdIds.size())
        return false;
    m_acdIndex = index;
    return true;
}

int TOrvClient::GetAcdID()
{
    QMutexLocker locker(&m_cursorLock);
    return m_acdIndex >= 0 && m_acdIndex < m_acdIds.size() ? m_acdIds.at(m_acdIndex) : 0;
}

// Copies at most size bytes. A smaller buffer gets the start of the answer, and in a larger one
// the bytes after the answer are not touched.
bool TOrvClient::QuerySkillQueueStat(int skillId, char* buffer, int size)
{
    auto backend = host::orvBackend();
    if (!backend || !buffer || size <= 0)
        return false;
    QByteArray answer(kSkillQueueBufferSize, '\0');
    if (!backend->querySkillQueueStat(skillId, answer))
        return false;
    const int n = std::min<int>(size, int(answer.size()));
    std::memcpy(buffer, answer.constData(), size_t(n));
    return true;
}

bool TOrvClient::QuerySkillInfoBySkillIdEx(int skillId)
{
    auto backend = host::orvBackend();
    TSkillInfoEx info;
    if (!backend || !backend->querySkillInfo(skillId, info))
        return false;
    // Stored for GetSkillInfoEx, which returns the last successful answer whatever skill it was
    // for.
    QMutexLocker locker(&m_cursorLock);
    m_skillInfo = info;
    return true;
}

TSkillInfoEx TOrvClient::GetSkillInfoEx()
{
    QMutexLocker locker(&m_cursorLock);
    return m_skillInfo;
}

bool TOrvClient::QueryTotalAgentAbstractEx()
{
    auto backend = host::orvBackend();
    std::vector<TDBCCC_AGENT_ABSTRACT> list;
    if (!backend || !backend->queryTotalAgentAbstract(list))
        return false;
    // List and index change under one lock, so no reader sees the new list with the old selection.
    QMutexLocker locker(&m_cursorLock);
    m_abstracts = std::move(list);
    m_abstractIndex = -1;
    return true;
}

int TOrvClient::GetAgentAbstractNum()
{
    QMutexLocker locker(&m_cursorLock);
    return int(m_abstracts.size());
}

bool TOrvClient::GetAgentAbstractByIdx(int index)
{
    QMutexLocker locker(&m_cursorLock);
    if (index < 0 || index >= int(m_abstracts.size()))
        return false;
    m_abstractIndex = index;
    return true;
}

// Returns a copy, so a later reload cannot change the caller's record. Without a selection it is a
// default record.
TDBCCC_AGENT_ABSTRACT TOrvClient::GetAgentAbstract()
{
    QMutexLocker locker(&m_cursorLock);
    if (m_abstractIndex < 0 || m_abstractIndex >= int(m_abstracts.size()))
        return {};
    return m_abstracts[size_t(m_abstractIndex)];
}

// Goes past the cursor: the list is handed to the caller, and the one loaded by
// QueryTotalAgentAbstractEx keeps its content and selection.
bool TOrvClient::QueryTotalAgentAbstract(int& count, std::vector<TDBCCC_AGENT_ABSTRACT>& abstracts)
{
    auto backend = host::orvBackend();
    std::vector<TDBCCC_AGENT_ABSTRACT> list;
    if (!backend || !backend->queryTotalAgentAbstract(list))
        return false;
    count = int(list.size());
    abstracts = std::move(list);
    return true;
}

// False also when there is no backend, so it does not prove that the agent is signed out.
bool TOrvClient::GetIsSignin()
{
    auto backend = host::orvBackend();
    return backend && backend->getIsSignin();
}

bool TOrvClient::GetIsTalking()
{
    auto backend = host::orvBackend();
    return backend && backend->getIsTalking();
}

QString TOrvClient::GetWorkerNO()
{
    auto backend = host::orvBackend();
    return backend ? backend->getWorkerNo() : QString();
}

qint32 TOrvClient::GetCallType()
{
    auto backend = host::orvBackend();
    return backend ? backend->getCallType() : 0;
}

bool TOrvClient::GetCallingInfo(TCallingInfo& info)
{
    auto backend = host::orvBackend();
    return backend && backend->getCallingInfo(info);
}

bool TOrvClient::MonitorPhone(int workNo)
{
    auto backend = host::orvBackend();
    return backend && backend->monitorPhone(workNo);
}

bool TOrvClient::MonitorScreen(int workNo)
{
    auto backend = host::orvBackend();
    return backend && backend->monitorScreen(workNo);
}

bool TOrvClient::ORVSCSendMsg(int workNo, const QString& text)
{
    auto backend = host::orvBackend();
    return backend && backend->orvscSendMsg(workNo, text);
}

bool TOrvClient::BeListen(const QString& workNo)
{
    auto backend = host::orvBackend();
    return backend && backend->beListen(workNo);
}

bool TOrvClient::DoCCSForceFree(const QString& workNo)
{
    auto backend = host::orvBackend();
    return backend && backend->doCcsForceFree(workNo);
}

bool TOrvClient::DoCCSForceBusy(const QString& workNo)
{
    auto backend = host::orvBackend();
    return backend && backend->doCcsForceBusy(workNo);
}

bool TOrvClient::DoCCSForceOut(const QString& workNo)
{
    auto backend = host::orvBackend();
    return backend && backend->doCcsForceOut(workNo);
}

qint16 TOrvClient::CallInnerEx(const QString& workNo)
{
    auto backend = host::orvBackend();
    return backend ? backend->callInnerEx(workNo) : qint16(0);
}

bool TOrvClient::DoCCSPhoneInsert()
{
    auto backend = host::orvBackend();
    return backend && backend->doCcsPhoneInsert();
}

bool TOrvClient::DoCCSForceGetPhone()
{
    auto backend = host::orvBackend();
    return backend && backend->doCcsForceGetPhone();
}

bool TOrvClient::ReleaseCall()
{
    auto backend = host::orvBackend();
    return backend && backend->releaseCall();
}

bool TOrvClient::StaffDoCCSPhoneRelease()
{
    auto backend = host::orvBackend();
    return backend && backend->staffDoCcsPhoneRelease();
}

bool TOrvClient::SendCcsMessage(int targetWorkNo, const QByteArray& message)
{
    auto backend = host::orvBackend();
    return backend && backend->sendCcsMessage(targetWorkNo, message);
}

// The backend gets the window's handle, not the widget, and nothing in this class withdraws it
// when the widget is destroyed. A null window is ignored.
void TOrvClient::AddToWndList(QWidget* window)
{
    if (auto backend = host::orvBackend(); backend && window)
        backend->addToWndList(platform::handleOf(window));
}

void TOrvClient::RemoveFromWndList(QWidget* window)
{
    if (auto backend = host::orvBackend(); backend && window)
        backend->removeFromWndList(platform::handleOf(window));
}

// With a backend, text and file name are passed on unchanged, an empty name included. The time
// stamp is added here only for the local file.
void TOrvClient::WriteLog(const QString& text, const QString& file)
{
    if (auto backend = host::orvBackend()) {
        backend->writeLog(text, file);
        return;
    }
    // No host behind us: keep the line anyway, in our own log folder.
    platform::appendLogLine(file.isEmpty() ? platform::logDir() + QStringLiteral("OrvClient.log") : file,
                            platform::timeStamped(text));
}

void TOrvClient::WriteLog(const QString& format, const QVariantList& args, const QString& file)
{
    WriteLog(formatLog(format, args), file);
}

// The handler writes into result by reference, so it has to be connected directly; a queued one
// could not answer in time. With several handlers the last write wins, and with none the returned
// variant is invalid.
QVariant TOrvClient::fireCalled(const QString& text, const QVariant& startParams)
{
    QVariant result;
    Q_EMIT OnCalled(this, text, startParams, result);
    return result;
}

// Emits on the calling thread; deliverToClients has already chosen that thread when the event
// comes from a raise function.
void TOrvClient::fireReceiveMessage(int messageId, const QByteArray& data)
{
    Q_EMIT OnReceiveMessage(this, messageId, data);
}

void TOrvClient::fireReleaseSuccess()
{
    Q_EMIT OnReleaseSuccess(this);
}

void TOrvClient::fireChangeAfterCCSMenuClick()
{
    Q_EMIT OnChangeAfterCCSMenuClick(this);
}
