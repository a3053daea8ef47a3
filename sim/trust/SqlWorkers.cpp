/*
 * Runs viewers' SQL on worker threads and hands the answers back to the creating thread. A
 * statement goes from submit into the queue, a worker takes it in run, execute reads the rows into
 * a packet, and the relay calls done. One mutex guards the queue, the stop flag and the outcome of
 * opening; the deadline and stop flag of each worker are atomics, because SQLite's progress
 * callback reads them in the middle of a statement. Until start has opened a connection, submit
 * refuses everything.
 */
#include "sim/trust/SqlWorkers.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <sqlite3.h>

#include <chrono>

namespace sim {

namespace {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    // The driver hands out its raw handle in a QVariant whose type name tells the database; any
    // other driver gives null here, and prepare then skips the SQLite steps.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// An estimate for the byte cap: UTF-16 text counts two bytes a unit, and anything that is neither
// text nor a byte array counts as 8.
qint64 sizeOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().size() * 2;
    case QMetaType::QByteArray:
        return v.toByteArray().size();
    default:
        return 8;
    }
}

QString secondsText(int ms)
{
    // 5000 gives "5", 1500 gives "1.5".
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1);
}

// The viewers read the products' tables: never the centre's own (accounts, rights), never another
// file, never a setting. PostgreSQL has grants for it; SQLite asks this for each statement.
int viewerAuthorizer(void*, int action, const char* first, const char*, const char*, const char*)
{
    switch (action) {
    // For a read, first is the table name; the comparison ignores case, as SQLite's own table
    // names do.
    case SQLITE_READ:
        return first && qstrnicmp(first, "CENTRE_", 7) == 0 ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

QString sizeText(qint64 bytes)
{
    constexpr qint64 kMb = 1024 * 1024;
    return bytes % kMb == 0 ? QStringLiteral("%1 MB").arg(bytes / kMb)
                            : QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

// What a worker thread shares with the destructor and the progress callback. It is held by
// unique_ptr because the callback keeps its raw address, which must not move when the vector
// grows.
struct SqlWorkers::Worker
{
    QString connection;
    std::atomic<qint64> deadline{0}; // steady milliseconds; 0: no statement running
    std::atomic<bool> stop{false};
};

SqlWorkers::SqlWorkers(Opener opener, SqlLimits limits)
    : m_opener(std::move(opener)), m_limits(limits), m_relay(std::make_unique<platform::JobQueue>())
{
}

SqlWorkers::~SqlWorkers()
{
    {
        std::lock_guard guard(m_lock);
        // Set under the lock, so that a worker between testing its wait condition and falling
        // asleep cannot miss the wake-up. Jobs still queued are dropped without a call to done.
        m_stopping = true;
        for (auto& w : m_workers)
            w->stop = true; // a running SQLite statement sees it at its next progress call
    }
    m_wake.notify_all();
    // Each worker ends within the statement time limit at most.
    for (std::thread& t : m_threads)
        t.join();
    // The connections go once their threads have, as the backend's per-thread ones do.
    for (const auto& w : m_workers) {
        {
            QSqlDatabase db = QSqlDatabase::database(w->connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(w->connection);
    }
}

bool SqlWorkers::start(QString* error)
{
    static std::atomic<int> serial{0};
    // Connection names are global in Qt, so each instance takes its own range: with two workers
    // each, the first gets 0 and 1, the next 2 and 3.
    const int first = serial.fetch_add(m_limits.workers);
    for (int i = 0; i < m_limits.workers; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->connection = QStringLiteral("centre-viewer-sql-%1").arg(first + i);
        m_workers.push_back(std::move(worker));
    }
    for (auto& w : m_workers)
        m_threads.emplace_back([this, worker = w.get()] { run(*worker); });
    std::unique_lock guard(m_lock);
    // The first error ends the wait even if other workers are still opening; their threads stay
    // until the destructor joins them.
    m_openedChanged.wait(guard, [this] { return m_opened == m_limits.workers || !m_openError.isEmpty(); });
    if (!m_openError.isEmpty() && error)
        *error = m_openError;
    return m_openError.isEmpty();
}

bool SqlWorkers::checkViewerConnection(const QString& connectionName, int timeLimitMs, QString* error)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    QSqlQuery q(db);
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (db.driverName() == QLatin1String("QPSQL")) {
        // MEMBER counts indirect membership too, so a role that inherits file access through
        // another role is also caught.
        if (!q.exec(QStringLiteral("SELECT current_user, rolsuper, pg_has_role(current_user, "
                                   "'pg_read_server_files', 'MEMBER') OR "
                                   "pg_has_role(current_user, 'pg_write_server_files', 'MEMBER') OR "
                                   "pg_has_role(current_user, 'pg_execute_server_program', 'MEMBER') "
                                   "FROM pg_roles WHERE rolname = current_user")) ||
            !q.next())
            return fail(QStringLiteral("the viewer connection's role could not be read: ") +
                        q.lastError().text());
        if (q.value(1).toBool())
            return fail(QStringLiteral("refusing to serve viewers through a superuser connection (role %1); "
                                       "give the centre a read-only role with --viewer-db")
                            .arg(q.value(0).toString()));
        if (q.value(2).toBool())
            return fail(QStringLiteral("refusing to serve viewers through role %1: it may read or write the "
                                       "server's files")
                            .arg(q.value(0).toString()));
        // Both are settings of the session, not of the role, so a reopened connection has to get
        // them again.
        if (!q.exec(QStringLiteral("SET default_transaction_read_only = on")) ||
            !q.exec(QStringLiteral("SET statement_timeout = %1").arg(timeLimitMs)))
            return fail(QStringLiteral("the viewer connection could not be limited: ") +
                        q.lastError().text());
        return true;
    }
    sqlite3* handle = sqliteHandle(db);
    // The call gives 1 for read-only, 0 for writable and -1 for an unknown database name; only 1
    // passes.
    if (!handle || sqlite3_db_readonly(handle, "main") != 1)
        return fail(QStringLiteral("refusing to serve viewers through a SQLite connection that can write"));
    return true;
}

// The checks, and on SQLite the time limit and the authorizer, on a freshly opened connection.
bool SqlWorkers::prepare(Worker& worker, QString* error)
{
    if (!checkViewerConnection(worker.connection, m_limits.timeLimitMs, error))
        return false;
    if (sqlite3* handle = sqliteHandle(QSqlDatabase::database(worker.connection, false))) {
        // SQLite calls this about every 1000 virtual machine steps, and a non-zero result
        // interrupts the statement. The worker passed to it outlives the connection, which the
        // destructor removes first.
        sqlite3_progress_handler(
            handle, 1000,
            [](void* p) -> int {
                auto* w = static_cast<Worker*>(p);
                const qint64 deadline = w->deadline.load();
                return w->stop.load() || (deadline != 0 && steadyMs() > deadline) ? 1 : 0;
            },
            &worker);
        // SQLite asks the authorizer while it compiles a statement, so it must be in place before
        // the first viewer statement.
        sqlite3_set_authorizer(handle, viewerAuthorizer, nullptr);
    }
    return true;
}

void SqlWorkers::run(Worker& worker)
{
    QString error;
    // A connection that opens but fails the checks counts as not opened: this thread then reports
    // the error, skips the loop and ends.
    const bool opened = m_opener(worker.connection, &error) && prepare(worker, &error);
    {
        std::lock_guard guard(m_lock);
        if (opened)
            ++m_opened;
        else if (m_openError.isEmpty())
            m_openError = error.isEmpty() ? QStringLiteral("the viewer connection did not open") : error;
    }
    m_openedChanged.notify_all();
    while (opened) {
        Job job;
        {
            std::unique_lock guard(m_lock);
            m_wake.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping comes before any jobs still waiting.
            if (m_stopping)
                break;
            // The job is moved out so that the lock is free while the statement runs, and submit
            // and the other workers can go on.
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        platform::DataPacket packet;
        QString why;
        const bool ok = execute(worker, job, packet, &why);
        if (!ok)
            reopenIfLost(worker);
        // The session is looked for on its own thread, where it may go; the answer crosses under a
        // standard mutex (JobQueue), which the race checker sees.
        m_relay->post([context = std::move(job.context), done = std::move(job.done), ok,
                       packet = std::move(packet), why] {
            if (context)
                done(ok, packet, why);
        });
    }
}

// A statement may end the worker's own server connection (a viewer may end its role's backends):
// the next statement then finds it open again, and limited as before.
void SqlWorkers::reopenIfLost(Worker& worker)
{
    QSqlDatabase db = QSqlDatabase::database(worker.connection, false);
    QSqlQuery probe(db);
    // An ordinary failure, such as a syntax error, leaves the connection usable and ends here.
    // execute has already set the deadline to 0, so the time limit cannot interrupt this probe.
    if (probe.exec(QStringLiteral("SELECT 1")))
        return;
    db.close();
    QString error;
    // Opening again gives a new session or handle without the earlier limits, hence the second
    // prepare.
    if (!db.open() || !prepare(worker, &error))
        db.close(); // the next statement fails with the driver's error and tries again
}

void SqlWorkers::submit(const QString& sql, const QVariantList& params, QObject* context, Done done)
{
    {
        std::lock_guard guard(m_lock);
        // Running statements have left the queue and do not count: with the defaults, two may run
        // while 64 wait, and the next is refused.
        if (!m_stopping && m_opened > 0 && int(m_queue.size()) < m_limits.maxQueued) {
            m_queue.push_back({sql, params, QPointer<QObject>(context), std::move(done)});
            m_wake.notify_one();
            return;
        }
    }
    // The refusal is queued as well, so done never runs inside submit. It was moved from only in
    // the accepted branch and is still whole here.
    QMetaObject::invokeMethod(
        context,
        [done = std::move(done)] { done(false, {}, QStringLiteral("the centre is busy; try again")); },
        Qt::QueuedConnection);
}

// Rows are read one at a time and counted as they come; PostgreSQL is asked for one row past the
// cap at most, so a huge answer never reaches the centre's memory.
bool SqlWorkers::execute(Worker& worker, const Job& job, platform::DataPacket& out, QString* error)
{
    QSqlDatabase db = QSqlDatabase::database(worker.connection, false);
    const bool postgres = db.driverName() == QLatin1String("QPSQL");
    // A trailing semicolon would break the subquery, so it is cut. Asking for one row more than
    // the cap, 100001 by default, tells a full answer from one that is too large. Both texts go
    // into one arg call, so a %2 inside the statement is not replaced. SQLite runs the statement
    // as given and relies on the loop below.
    const QString sql =
        postgres ? QStringLiteral("SELECT * FROM (%1) AS viewer_answer LIMIT %2")
                       .arg(QString(job.sql.trimmed()).remove(QRegularExpression(QStringLiteral(";\\s*$"))),
                            QString::number(m_limits.maxRows + 1))
                 : job.sql;
    const qint64 started = steadyMs();
    // Set before the statement starts and kept through the fetch, because SQLite does much of its
    // work in next().
    worker.deadline = started + m_limits.timeLimitMs;
    const QString timeout = QStringLiteral("the statement ran longer than %1 s and was stopped")
                                .arg(secondsText(m_limits.timeLimitMs));
    QSqlQuery q(db);
    // Without this the driver may keep rows already read, besides the copies in the packet.
    q.setForwardOnly(true);
    bool ok = job.params.isEmpty() ? q.exec(sql) : q.prepare(sql);
    for (int i = 0; ok && !job.params.isEmpty() && i < job.params.size(); ++i)
        q.bindValue(i, job.params[i]);
    if (ok && !job.params.isEmpty())
        ok = q.exec();
    auto failed = [&](const QString& text) {
        worker.deadline = 0;
        *error = text;
        if (postgres)
            db.rollback(); // a failed statement leaves nothing open
        return false;
    };
    // The driver words an interruption in its own way, so the elapsed time decides whether the
    // viewer is told of the limit.
    if (!ok)
        return failed(steadyMs() - started >= m_limits.timeLimitMs ? timeout : q.lastError().text());
    const QSqlRecord record = q.record();
    // Taken before any row, so an empty answer still carries its column names.
    for (int i = 0; i < record.count(); ++i)
        out.fieldNames << record.fieldName(i);
    qint64 bytes = 0;
    while (q.next()) {
        // Rows read before a cap or an error stay in the packet, so a caller must look at ok
        // before using it.
        if (out.rows.size() >= m_limits.maxRows)
            return failed(QStringLiteral("the answer has more than %1 rows").arg(m_limits.maxRows));
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i) {
            row << q.value(i);
            bytes += sizeOf(row.back());
        }
        // Checked before the row is appended, so the packet itself stays within the cap.
        if (bytes > m_limits.maxBytes)
            return failed(QStringLiteral("the answer is larger than %1").arg(sizeText(m_limits.maxBytes)));
        out.rows.append(std::move(row));
    }
    // next() returns false at the end and on an error alike; only lastError tells a complete
    // answer from a broken one.
    if (q.lastError().isValid())
        return failed(steadyMs() - started >= m_limits.timeLimitMs ? timeout : q.lastError().text());
    worker.deadline = 0;
    return true;
}

} // namespace sim
