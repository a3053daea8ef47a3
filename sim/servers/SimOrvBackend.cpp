/*
 * Answers the desktop's host calls from a simulated call-centre model and from an SQL database
 * seeded with the same topology. Entry points that touch shared state take m_mutex; the query
 * helpers below them expect it to be held already. Events the model produces are collected under
 * the lock and passed to raise() after it is released. Statements run on a connection that belongs
 * to the calling thread, and a failed one marks that connection to be tested at its next use.
 * Calls without a supervisor number act for supervisor 0.
 */
#include "sim/servers/SimOrvBackend.h"

#include "platform/core/LogFile.h"
#include "platform/core/ProgramDir.h"
#include "platform/core/VariantArray.h"
#include "sim/db/SimPictures.h"
#include "sim/db/SimWorkOrderPage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtEndian>

#include <atomic>

namespace sim {

namespace {

// Qt's connection names are global to the process, so each backend takes a number of its own; two
// with one name would replace each other's connection.
std::atomic<int> g_backendCount{0};

// Accepts 1 to 65535 with blanks around it: " 1001 " gives 1001, while "0", "-1" and "65536" fail
// and leave workNo as it was.
bool parseWorkNo(const QString& text, quint16& workNo)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    if (!ok || value == 0 || value > 0xFFFF)
        return false;
    workNo = quint16(value);
    return true;
}

bool validWorkNo(int value)
{
    return value > 0 && value <= 0xFFFF;
}

} // namespace

// The model is built before the store because seeding reads its topology, and the connection name
// is set before openStore() uses it. If the store fails to open, the object still exists: m_ready
// stays false, queries fail and lastError() tells why. With a tick of 0 or less no timer drives
// advance().
SimOrvBackend::SimOrvBackend(const SimBackendOptions& options, QObject* parent)
    : QObject(parent), m_clock(options.clock ? options.clock : std::make_shared<RealClock>()),
      m_raiseHostEvents(options.raiseHostEvents)
{
    m_model = std::make_unique<CallCentreModel>(options.config, m_clock->nowMs());
    buildStatusTemplates();
    m_connectionName = QStringLiteral("sim-backend-%1").arg(g_backendCount.fetch_add(1));
    m_ready = openStore(options);
    if (options.tickMs > 0) {
        m_timer.setInterval(options.tickMs);
        connect(&m_timer, &QTimer::timeout, this, &SimOrvBackend::advance);
        m_timer.start();
    }
}

// Each QSqlDatabase handle lives in an inner block because Qt wants no handle left when
// removeDatabase() runs. The argument false fetches the connection without opening it again.
// Clones are removed before the main connection.
SimOrvBackend::~SimOrvBackend()
{
    m_timer.stop();
    for (const QString& name : std::as_const(m_threadConnections)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Stops at the first failing step and leaves its text in m_error. The pictures, floor plans and
// work-order page are written only when a program directory is given.
bool SimOrvBackend::openStore(const SimBackendOptions& options)
{
    const SimConfig& config = options.config;
    const QString url = options.dbUrl.isEmpty() ? defaultDbUrl(options.programDir) : options.dbUrl;
    QString error;
    const DbUrl location = parseDbUrl(url);
    if (!openDatabase(location, m_connectionName, &error)) {
        m_error = error;
        return false;
    }
    // A damaged file opens; the first statement finds out, and its error names no file.
    if (!createSchema(QSqlDatabase::database(m_connectionName, false), &error) ||
        !seedDatabase(QSqlDatabase::database(m_connectionName, false), m_model->topology(), config, &error)) {
        m_error = location.displayText() + QStringLiteral(": ") + error;
        return false;
    }
    if (!options.programDir.isEmpty()) {
        // Seed 7, 200 agents, 2 sites and 1 centre give "7/200/2/1"; a change in any of the four
        // changes the signature.
        const QString signature = QStringLiteral("%1/%2/%3/%4")
                                      .arg(config.seed)
                                      .arg(config.agents)
                                      .arg(config.effectiveSites())
                                      .arg(config.centres);
        if (!writeStatusPictures(options.programDir, &error) ||
            !writeFloorPlans(m_model->topology(), signature, options.programDir, &error) ||
            !writeWorkOrderPage(options.programDir, &error)) {
            m_error = error;
            return false;
        }
    }
    return true;
}

QString SimOrvBackend::lastError() const
{
    // The text is copied under the lock because a failing statement on another thread may be
    // replacing it.
    std::lock_guard lock(m_mutex);
    return m_error;
}

// A connection belongs to the thread that opened it, so each calling thread gets its own clone.
QString SimOrvBackend::threadConnectionName() const
{
    if (QThread::currentThread() == thread())
        return m_connectionName;
    return m_connectionName + QStringLiteral("-t%1").arg(quintptr(QThread::currentThreadId()));
}

// Call it with m_mutex held, since it changes both sets of connection names.
QSqlDatabase SimOrvBackend::database()
{
    const QString name = threadConnectionName();
    // The first call from a thread clones the main connection and records the name, which the
    // destructor needs to close it.
    if (name != m_connectionName && !m_threadConnections.contains(name)) {
        QSqlDatabase clone = QSqlDatabase::cloneDatabase(m_connectionName, name);
        clone.open();
        m_threadConnections.insert(name);
    }
    QSqlDatabase db = QSqlDatabase::database(name, false);
    // remove() is true only for a name that was in the set, so a connection is probed once after a
    // failure, not before every statement.
    if (m_suspectConnections.remove(name))
        reopenIfLost(db);
    return db;
}

// A database server that went away (restarted, or the connection cut) leaves the connection open
// in name only; after a failed statement it is tried, and opened afresh when it no longer answers.
void SimOrvBackend::reopenIfLost(QSqlDatabase& db)
{
    // If the probe succeeds, the failure lay in the statement itself and the connection is kept.
    QSqlQuery probe(db);
    if (probe.exec(QStringLiteral("SELECT 1")))
        return;
    db.close();
    db.open();
}

// Only marks the connection. Testing it here could reopen it while the caller still has to roll
// back on it.
void SimOrvBackend::statementFailed(const QString& error)
{
    m_error = error;
    m_suspectConnections.insert(threadConnectionName());
}

// The events are raised after m_mutex is released, because a receiver may call back into the
// backend and need the lock. The step observer runs last, when the model has moved and the signals
// are out.
void SimOrvBackend::advance()
{
    QVector<ModelEvent> events;
    {
        std::lock_guard lock(m_mutex);
        m_model->advanceTo(m_clock->nowMs());
        events = m_model->takeEvents();
    }
    raise(events);
    Q_EMIT advanced();
    std::lock_guard observing(m_observerLock);
    if (m_stepObserver)
        m_stepObserver();
}

// advance() holds the same lock while the observer runs, so this waits for a running call; once it
// returns, the old observer is not called again.
void SimOrvBackend::setStepObserver(std::function<void()> observer)
{
    std::lock_guard observing(m_observerLock);
    m_stepObserver = std::move(observer);
}

// A release carries no record and goes out as a flag only. The deskEvent signal is emitted for
// every event, the host event only if the options ask for it.
void SimOrvBackend::raise(const QVector<ModelEvent>& events)
{
    for (const ModelEvent& e : events) {
        if (e.kind == ModelEvent::Kind::ReleaseSuccess) {
            if (m_raiseHostEvents)
                host::raiseOrvReleaseSuccess();
            Q_EMIT deskEvent(e.supervisor, 0, {}, true);
            continue;
        }
        // The desktop's message record: work number, sender, message ID, 18-byte serial number.
        QByteArray record(30, '\0');
        // Writes the low byte first whatever the machine's byte order: 1001 (0x03E9) becomes E9 03
        // 00 00.
        auto put = [&record](int offset, quint32 v) {
            for (int i = 0; i < 4; ++i)
                record[offset + i] = char((v >> (8 * i)) & 0xFF);
        };
        put(0, e.workNo);
        // The sender field repeats the work number of the first field.
        put(4, e.workNo);
        put(8, e.messageId);
        // The serial fills bytes 12 to 29; a longer one is cut at 18 bytes and a shorter one
        // leaves NULs behind it.
        std::copy_n(e.serial.constData(), qMin<qsizetype>(e.serial.size(), 18), record.data() + 12);
        if (m_raiseHostEvents)
            host::raiseOrvReceiveMessage(int(e.messageId), record);
        Q_EMIT deskEvent(e.supervisor, int(e.messageId), record, false);
    }
}

// Replaces the earlier list for this supervisor instead of adding to it. The signal follows the
// unlocking, so a receiver can call rightGranted() at once.
void SimOrvBackend::setDeniedRights(const QStringList& rights, quint16 who)
{
    {
        std::lock_guard lock(m_mutex);
        m_deniedRights[who] = rights;
    }
    Q_EMIT rightsChanged(who);
}

// The list under 0 applies to everyone and a supervisor's own list adds to it. With A denied under
// 0 and B under 5, supervisor 5 lacks both, while supervisor 7 lacks only A.
bool SimOrvBackend::rightGranted(const QString& actionName, quint16 who) const
{
    std::lock_guard lock(m_mutex);
    return !m_deniedRights.value(0).contains(actionName) &&
           (who == 0 || !m_deniedRights.value(who).contains(actionName));
}

void SimOrvBackend::addSupervisor(quint16 workNo)
{
    std::lock_guard lock(m_mutex);
    m_model->addSupervisor(workNo);
}

// Removing a supervisor can leave events in the model, so they are fetched under the same lock and
// raised after it.
void SimOrvBackend::removeSupervisor(quint16 workNo)
{
    QVector<ModelEvent> events;
    {
        std::lock_guard lock(m_mutex);
        m_model->removeSupervisor(workNo);
        events = m_model->takeEvents();
    }
    raise(events);
}

void SimOrvBackend::setDllHandler(std::function<bool(const QString&, const QVariant&, QVariant&)> handler)
{
    std::lock_guard lock(m_mutex);
    m_dllHandler = std::move(handler);
}

// Returns a copy, which the caller can read without the lock while further calls are being
// recorded.
QList<DllCall> SimOrvBackend::dllCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_dllCalls;
}

QList<platform::WindowHandle> SimOrvBackend::windows() const
{
    std::lock_guard lock(m_mutex);
    return m_windows;
}

// Needs m_mutex held. A failure leaves out untouched and records the error; a store that did not
// open fails before any connection is fetched.
bool SimOrvBackend::select(const QString& sql, const QVariantList& params, platform::DataPacket& out,
                           const QStringList& fieldNames)
{
    if (!m_ready)
        return false;
    QSqlQuery q(database());
    // The rows are read once from first to last, so the driver need not keep them for moving back.
    q.setForwardOnly(true);
    QString error;
    if (!execBound(q, sql, params, &error)) {
        statementFailed(error);
        return false;
    }
    out = toDataPacket(q);
    // A list of another length is ignored and the engine's names stay.
    if (fieldNames.size() == out.fieldNames.size())
        out.fieldNames = fieldNames; // our own queries keep their spelling on every engine
    return true;
}

bool SimOrvBackend::openBySql(const QString& serverFlag, const QString& sql, const QVariantList& params,
                              platform::DataPacket& out)
{
    std::lock_guard lock(m_mutex);
    // The pass-through runs reads only: one statement, a select.
    if (serverFlag != QLatin1String("ORVSC_SELFSQL") || !isSingleSelect(sql) || !m_ready)
        return false;
    return readOnlySelect(sql, params, out);
}

// A select can still write (a WITH ... DELETE, a function with side effects): the statement runs
// in a transaction the engine holds read-only, and that transaction is always rolled back.
bool SimOrvBackend::readOnlySelect(const QString& sql, const QVariantList& params, platform::DataPacket& out)
{
    // Fetching the connection first means a pending reopen happens before the transaction starts.
    // select() then looks up the same connection by name, so it runs inside that transaction.
    QSqlDatabase db = database();
    const bool postgres = db.driverName() == QLatin1String("QPSQL");
    if (!db.transaction()) {
        // A connection the server cut fails here first: said, and opened afresh on the next call.
        statementFailed(db.lastError().text());
        return false;
    }
    QSqlQuery guard(db);
    const bool guarded = guard.exec(postgres ? QStringLiteral("SET TRANSACTION READ ONLY")
                                             : QStringLiteral("PRAGMA query_only = 1"));
    const bool ok = guarded && select(sql, params, out);
    // Switched off even when the select failed; otherwise later writes on this connection would be
    // refused.
    if (!postgres)
        guard.exec(QStringLiteral("PRAGMA query_only = 0"));
    db.rollback();
    return ok;
}

bool SimOrvBackend::openByServerFlag(const QString& serverFlag, const QString& paramText,
                                     platform::DataPacket& out)
{
    std::lock_guard lock(m_mutex);
    if (serverFlag == QLatin1String("ORVSC_AG_SELCITY"))
        return select(QStringLiteral("SELECT ORGAID, ORGANAME FROM T_PM_ORGA ORDER BY ORGAID"), {}, out,
                      {QStringLiteral("OrgaID"), QStringLiteral("OrgaName")});
    if (serverFlag == QLatin1String("ORV3_AM_GETSTATBYRNO0"))
        return hotlineRows(0, paramText, out);
    if (serverFlag == QLatin1String("ORV3_AM_GETSTATBYRNO1"))
        return hotlineRows(1, paramText, out);
    return false;
}

// The lock is held for the whole batch, so other locked calls cannot run statements between its
// parts. If the second of three statements fails, a transaction leaves nothing behind, while
// without one the first stays in effect.
bool SimOrvBackend::commonMultiSql(const QString& serverFlag, const QList<host::SqlStatement>& statements,
                                   bool inTransaction)
{
    std::lock_guard lock(m_mutex);
    if (!m_ready || serverFlag != QLatin1String("ORVSC_SELFSQL"))
        return false;
    // All statements are checked before the first one runs, so a refused one cannot leave the
    // batch half done.
    for (const host::SqlStatement& s : statements) {
        if (!isSingleStatement(s.sql))
            return false;
    }
    QSqlDatabase db = database();
    if (inTransaction && !db.transaction()) {
        statementFailed(db.lastError().text());
        return false;
    }
    for (const host::SqlStatement& s : statements) {
        QSqlQuery q(db);
        QString error;
        if (!execBound(q, s.sql, s.params, &error)) {
            statementFailed(error);
            if (inTransaction)
                db.rollback();
            return false;
        }
    }
    if (inTransaction && !db.commit()) {
        statementFailed(db.lastError().text());
        return false;
    }
    return true;
}

bool SimOrvBackend::storeProcedure(const QString& name, const QString& paramText, QVariant& result)
{
    std::lock_guard lock(m_mutex);
    if (name == QLatin1String("ORVSC_P_QC_GETCANEVTSTAFF"))
        return permittedStaff(paramText, result);
    if (name == QLatin1String("ORVSC_P_QC_ONLINEAUTOGETWORKNO"))
        return autoQcWorkNos(paramText, result);
    return false;
}

// Result: name, parameter, return code, the permitted staff (field "CCSWorkNo").
bool SimOrvBackend::permittedStaff(const QString& supervisorText, QVariant& result)
{
    // An unreadable supervisor number is not a failure here: the query is skipped and the answer
    // is code "0" with an empty list. Only a failed query returns false.
    quint16 supervisor = 0;
    platform::DataPacket packet;
    packet.fieldNames = {QStringLiteral("CCSWorkNo")};
    if (parseWorkNo(supervisorText, supervisor) &&
        !select(
            QStringLiteral("SELECT CCSWORKNO FROM T_QC_CANEVTSTAFF WHERE QCWORKNO = ? ORDER BY CCSWORKNO"),
            {int(supervisor)}, packet, {QStringLiteral("CCSWorkNo")}))
        return false;
    result = platform::varArrayOf({QStringLiteral("ORVSC_P_QC_GETCANEVTSTAFF"), supervisorText,
                                   QStringLiteral("0"), platform::toVariant(packet)});
    return true;
}

// Result: name, parameter, return code, message, row count, the agents to check now (field "CCSWorkNo"):
// permitted agents who are signed in, those checked least often today first.
bool SimOrvBackend::autoQcWorkNos(const QString& supervisorText, QVariant& result)
{
    quint16 supervisor = 0;
    // Here an unreadable number is reported inside the result, with code "1" and a message, and
    // the call itself still succeeds.
    if (!parseWorkNo(supervisorText, supervisor)) {
        result = platform::varArrayOf({QStringLiteral("ORVSC_P_QC_ONLINEAUTOGETWORKNO"), supervisorText,
                                       QStringLiteral("1"), QStringLiteral("质检员工号无效"), 0, QVariant()});
        return true;
    }
    platform::DataPacket permitted;
    if (!select(QStringLiteral("SELECT CCSWORKNO FROM T_QC_CANEVTSTAFF WHERE QCWORKNO = ?"),
                {int(supervisor)}, permitted))
        return false;
    QList<std::pair<int, quint16>> candidates; // checks today and status order, work number
    for (const QVariantList& row : std::as_const(permitted.rows)) {
        const quint16 workNo = quint16(row.value(0).toUInt());
        const int i = m_model->agentIndexOf(workNo);
        // Permitted staff whom the model does not know, or who are not signed in, drop out.
        if (i < 0 || m_model->agent(i).status == StatusNotSignedIn)
            continue;
        // Doubling the count makes it outweigh the status: no checks and talking gives 0, no
        // checks and not talking 1, one check and talking 2. Talking therefore only decides
        // between agents with equal counts.
        candidates.append(
            {m_model->qcChecksToday(i) * 2 + (m_model->agent(i).status == StatusTalking ? 0 : 1), workNo});
    }
    // The stable sort keeps agents with equal keys in the order the query returned them.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    platform::DataPacket packet;
    packet.fieldNames = {QStringLiteral("CCSWorkNo")};
    // At most 20 agents are returned, and the row count in the result is that of the shortened
    // list.
    for (int k = 0; k < candidates.size() && k < 20; ++k)
        packet.rows.append(QVariantList{int(candidates[k].second)});
    result = platform::varArrayOf({QStringLiteral("ORVSC_P_QC_ONLINEAUTOGETWORKNO"), supervisorText,
                                   QStringLiteral("0"), QStringLiteral("成功"), int(packet.rows.size()),
                                   platform::toVariant(packet)});
    return true;
}

// The call is recorded before anything decides on it, so refused calls appear in the list too;
// when the list is full the oldest entry goes. The handler is copied and run without the lock, so
// it can call back into the backend.
bool SimOrvBackend::callDll(const QString& libraryName, const QVariant& in, QVariant& out, bool flag)
{
    std::function<bool(const QString&, const QVariant&, QVariant&)> handler;
    {
        std::lock_guard lock(m_mutex);
        if (m_dllCalls.size() >= kDllCallsKept)
            m_dllCalls.removeFirst();
        m_dllCalls.append({libraryName, in});
        handler = m_dllHandler;
    }
    Q_UNUSED(flag);
    if (handler)
        return handler(libraryName, in, out);
    // With no handler set, one library name in any letter case is answered with success, provided
    // the input is an array.
    if (libraryName.compare(QLatin1String("Gradewell.dll"), Qt::CaseInsensitive) != 0 ||
        !platform::varIsArray(in))
        return false;
    out = platform::varArrayOf({QStringLiteral("0"), QString()});
    return true;
}

// An unreadable ID, a failed query and a missing row all give a null string; the caller cannot
// tell them apart.
QString SimOrvBackend::getSysParam(const QString& paramClass, const QString& paramId)
{
    std::lock_guard lock(m_mutex);
    bool ok = false;
    const int id = paramId.trimmed().toInt(&ok);
    platform::DataPacket packet;
    if (!ok ||
        !select(QStringLiteral("SELECT ParamValues FROM T_Pub_SystemParam WHERE Class = ? AND ID = ?"),
                {paramClass, id}, packet) ||
        packet.rows.isEmpty())
        return {};
    return packet.rows.first().value(0).toString();
}

bool SimOrvBackend::getPublicData(const QString& name, platform::DataPacket& out)
{
    std::lock_guard lock(m_mutex);
    if (name != QLatin1String("WorkGroup"))
        return false;
    return select(QStringLiteral("SELECT ID, Name FROM T_PM_WORKGROUP ORDER BY ID"), {}, out,
                  {QStringLiteral("ID"), QStringLiteral("Name")});
}

// The return value says that the question was answered; whether the right is granted stands in
// enabled.
bool SimOrvBackend::queryComponentEnable(const QString& actionName, bool& enabled)
{
    enabled = rightGranted(actionName, 0);
    return true;
}

// The variants without a number leave the locking to the method they call.
bool SimOrvBackend::getIsSignin()
{
    return isSignedIn(0);
}

bool SimOrvBackend::isSignedIn(quint16 who)
{
    std::lock_guard lock(m_mutex);
    return m_model->supervisor(who).signedIn;
}

bool SimOrvBackend::getIsTalking()
{
    return isTalking(0);
}

bool SimOrvBackend::isTalking(quint16 who)
{
    std::lock_guard lock(m_mutex);
    // Every line state other than Free counts as talking.
    return m_model->supervisor(who).line != SupervisorState::Line::Free;
}

QString SimOrvBackend::getWorkerNo()
{
    std::lock_guard lock(m_mutex);
    return QString::number(m_model->supervisor().workNo);
}

qint32 SimOrvBackend::getCallType()
{
    return callType(0);
}

qint32 SimOrvBackend::callType(quint16 who)
{
    std::lock_guard lock(m_mutex);
    return qint32(m_model->supervisorCallType(who));
}

bool SimOrvBackend::getCallingInfo(TCallingInfo& out)
{
    return callingInfo(0, out);
}

// out is cleared first, so a free line returns false with empty information and nothing left from
// an earlier call.
bool SimOrvBackend::callingInfo(quint16 who, TCallingInfo& out)
{
    std::lock_guard lock(m_mutex);
    out.clear();
    const SupervisorState& s = m_model->supervisor(who);
    if (s.line == SupervisorState::Line::Free)
        return false;
    // The caller's number comes from the serial's digest, so asking again during a call shows the
    // same one. A remainder of 1234567 is padded to eight digits and gives 13801234567. The fixed
    // byte order makes it the same on every machine.
    const quint32 digest = qFromLittleEndian<quint32>(
        QCryptographicHash::hash(s.serial.toLatin1(), QCryptographicHash::Md5).constData());
    out.setCallerNo(s.serial.isEmpty()
                        ? QString()
                        : QStringLiteral("138%1").arg(digest % 100000000u, 8, 10, QLatin1Char('0')));
    out.setCalledNo(s.line == SupervisorState::Line::InternalCall ? QString() : QStringLiteral("6581"));
    out.setSerialNo(s.serial);
    out.setCallType(m_model->supervisorCallType(who));
    out.setStartTime(quint32(s.callStartMs / 1000));
    // Asking for the calling information can thus write to the database; the look-up inside keeps
    // repeated questions from adding a second row.
    recordServicePair(s.serial);
    return true;
}

// About half of the calls continue an earlier service: the work-order system pairs the new serial
// number with the first one.
void SimOrvBackend::recordServicePair(const QString& serial)
{
    // The base serial is built from the first 14 characters, read as a time, and the last 4, hence
    // the minimum of 18.
    if (serial.size() < 18 || !m_ready)
        return;
    const QByteArray digest = QCryptographicHash::hash(serial.toLatin1(), QCryptographicHash::Md5);
    // The choice hangs on the digest, not on chance, so a serial gets the same verdict each time.
    if (quint8(digest.at(0)) % 2 != 0)
        return;
    platform::DataPacket existing;
    if (!select(QStringLiteral("SELECT BASESERIALNO FROM T_WF_DOUBLESERVICEINFO WHERE NEWSERIALNO = ?"),
                {serial}, existing) ||
        !existing.rows.isEmpty())
        return;
    const QDateTime when = QDateTime::fromString(serial.left(14), QStringLiteral("yyyyMMddHHmmss"));
    // The base lies 1 to 20 days earlier at the same time of day: a digest byte of 25 gives 25 %
    // 20 = 5, so 6 days. The last four characters are kept.
    const QString base =
        when.addDays(-1 - quint8(digest.at(1)) % 20).toString(QStringLiteral("yyyyMMddHHmmss")) +
        serial.right(4);
    QSqlQuery q(database());
    QString error;
    if (!execBound(
            q, QStringLiteral("INSERT INTO T_WF_DOUBLESERVICEINFO (NEWSERIALNO, BASESERIALNO) VALUES (?, ?)"),
            {serial, base}, &error))
        statementFailed(error);
}

bool SimOrvBackend::monitorPhone(int workNo)
{
    return monitorPhoneFor(0, workNo);
}

bool SimOrvBackend::monitorPhoneFor(quint16 who, int workNo)
{
    std::lock_guard lock(m_mutex);
    // The range is checked before the number is narrowed to 16 bits; 65537 would otherwise reach
    // the model as agent 1.
    return validWorkNo(workNo) && m_model->monitorPhone(quint16(workNo), who);
}

bool SimOrvBackend::monitorScreen(int workNo)
{
    return monitorScreenFor(0, workNo);
}

bool SimOrvBackend::monitorScreenFor(quint16 who, int workNo)
{
    std::lock_guard lock(m_mutex);
    return validWorkNo(workNo) && m_model->monitorScreen(quint16(workNo), who);
}

bool SimOrvBackend::orvscSendMsg(int workNo, const QString& text)
{
    // The text is dropped: the model is told only which agent gets a notice.
    Q_UNUSED(text);
    std::lock_guard lock(m_mutex);
    return validWorkNo(workNo) && m_model->sendNotice(quint16(workNo));
}

bool SimOrvBackend::beListen(const QString& workNo)
{
    std::lock_guard lock(m_mutex);
    quint16 w = 0;
    return parseWorkNo(workNo, w) && m_model->beListened(w);
}

bool SimOrvBackend::doCcsForceFree(const QString& workNo)
{
    std::lock_guard lock(m_mutex);
    quint16 w = 0;
    // A number that does not parse ends the expression, so the model is not called with the 0 that
    // w started with.
    return parseWorkNo(workNo, w) && m_model->forceIdle(w);
}

bool SimOrvBackend::doCcsForceBusy(const QString& workNo)
{
    std::lock_guard lock(m_mutex);
    quint16 w = 0;
    return parseWorkNo(workNo, w) && m_model->forceBusy(w);
}

bool SimOrvBackend::doCcsForceOut(const QString& workNo)
{
    std::lock_guard lock(m_mutex);
    quint16 w = 0;
    return parseWorkNo(workNo, w) && m_model->forceOut(w);
}

qint16 SimOrvBackend::callInnerEx(const QString& workNo)
{
    return callInnerFor(0, workNo);
}

// Returns 1 for success and 0 for failure, including an unreadable work number.
qint16 SimOrvBackend::callInnerFor(quint16 who, const QString& workNo)
{
    std::lock_guard lock(m_mutex);
    quint16 w = 0;
    return (parseWorkNo(workNo, w) && m_model->callInner(w, who)) ? 1 : 0;
}

bool SimOrvBackend::doCcsPhoneInsert()
{
    return phoneInsertFor(0);
}

bool SimOrvBackend::phoneInsertFor(quint16 who)
{
    std::lock_guard lock(m_mutex);
    return m_model->insertIntoCall(who);
}

bool SimOrvBackend::doCcsForceGetPhone()
{
    return forceGetPhoneFor(0);
}

bool SimOrvBackend::forceGetPhoneFor(quint16 who)
{
    std::lock_guard lock(m_mutex);
    return m_model->interceptCall(who);
}

bool SimOrvBackend::releaseCall()
{
    return releaseCallFor(0);
}

// The model is asked to release only when the line is not free. Events are fetched and raised
// whatever the outcome, so none wait for a later call.
bool SimOrvBackend::releaseCallFor(quint16 who)
{
    QVector<ModelEvent> events;
    bool done = false;
    {
        std::lock_guard lock(m_mutex);
        // A free line has nothing to release: like a real phone, hanging up then succeeds.
        done = m_model->supervisor(who).line == SupervisorState::Line::Free ||
               m_model->releaseSupervisorCall(who);
        events = m_model->takeEvents();
    }
    raise(events);
    return done;
}

bool SimOrvBackend::staffDoCcsPhoneRelease()
{
    return releaseCall();
}

// The 12-byte QC request: requesting work number, target work number, code 301.
bool SimOrvBackend::sendCcsMessage(int targetWorkNo, const QByteArray& message)
{
    std::lock_guard lock(m_mutex);
    // The code at offset 8 takes four bytes, so 12 is the least the reads below need.
    if (!validWorkNo(targetWorkNo) || message.size() < 12)
        return false;
    auto i32 = [&message](int offset) { return qFromLittleEndian<qint32>(message.constData() + offset); };
    // A message with any other code is delivered to the target as a plain notice.
    if (i32(8) != 301)
        return m_model->sendNotice(quint16(targetWorkNo));
    // The target inside the message must match the one passed beside it, and the requester is
    // checked before it is narrowed to 16 bits.
    if (i32(4) != targetWorkNo || !validWorkNo(i32(0)))
        return false;
    return m_model->requestQc(quint16(i32(0)), quint16(targetWorkNo));
}

void SimOrvBackend::setWindowHooks(std::function<void(platform::WindowHandle)> added,
                                   std::function<void(platform::WindowHandle)> removed)
{
    std::lock_guard lock(m_mutex);
    m_windowAdded = std::move(added);
    m_windowRemoved = std::move(removed);
}

// A window is listed once however often it is added, but the hook runs on every call. It is copied
// under the lock and called outside it, so it may use the backend itself.
void SimOrvBackend::addToWndList(platform::WindowHandle window)
{
    std::function<void(platform::WindowHandle)> hook;
    {
        std::lock_guard lock(m_mutex);
        if (!m_windows.contains(window))
            m_windows.append(window);
        hook = m_windowAdded;
    }
    if (hook)
        hook(window);
}

// The hook runs even when the window was not in the list.
void SimOrvBackend::removeFromWndList(platform::WindowHandle window)
{
    std::function<void(platform::WindowHandle)> hook;
    {
        std::lock_guard lock(m_mutex);
        m_windows.removeAll(window);
        hook = m_windowRemoved;
    }
    if (hook)
        hook(window);
}

// An empty file name selects the common log in the log directory; the line is time-stamped in both
// cases.
void SimOrvBackend::writeLog(const QString& text, const QString& file)
{
    platform::appendLogLine(file.isEmpty() ? platform::logDir() + QStringLiteral("monvista-host.log") : file,
                            platform::timeStamped(text));
}

} // namespace sim
