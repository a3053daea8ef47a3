#include "platform/sql/AdoConnection.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace platform {

namespace {

bool isPostgresUrl(const QString& url)
{
    return url.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString sqlitePath(const QString& url)
{
    if (url.startsWith(QLatin1String("sqlite://"), Qt::CaseInsensitive))
        return url.mid(9);
    if (url.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive))
        return url.mid(7);
    return url;
}

// Driver options are passed as "key=value;..."; keys and values that could break out of that
// form are left out.
QString postgresOptions(const QUrl& url)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_.\\-/]+$"));
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (safe.match(key).hasMatch() && safe.match(value).hasMatch())
            options << key + QLatin1Char('=') + value;
    }
    return options.join(QLatin1Char(';'));
}

QString errorText(const QSqlError& error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Unknown database error") : text;
}

} // namespace

AdoConnection::AdoConnection(QObject* parent)
    : QObject(parent), m_name(QStringLiteral("ado-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

AdoConnection::~AdoConnection()
{
    Close();
}

bool AdoConnection::Open(const QString& url)
{
    Close();
    m_lastError.clear();
    if (url.trimmed().isEmpty())
        return fail(QStringLiteral("No database given"));
    if (isPostgresUrl(url)) {
        const QUrl parsed(url);
        if (!parsed.isValid())
            return fail(QStringLiteral("Invalid database URL %1").arg(redactedUrl(url)));
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        m_db.setHostName(parsed.host());
        m_db.setPort(parsed.port(5432));
        m_db.setUserName(parsed.userName(QUrl::FullyDecoded));
        m_db.setPassword(parsed.password(QUrl::FullyDecoded));
        m_db.setDatabaseName(parsed.path(QUrl::FullyDecoded).mid(1));
        m_db.setConnectOptions(postgresOptions(parsed));
    } else {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(sqlitePath(url));
    }
    if (!m_db.isValid())
        return fail(QStringLiteral("No database driver for %1").arg(redactedUrl(url)));
    if (!m_db.open())
        return fail(QStringLiteral("Cannot open %1: %2").arg(redactedUrl(url), errorText(m_db.lastError())));
    return true;
}

bool AdoConnection::OpenWith(std::shared_ptr<SqlExecutor> executor)
{
    Close();
    m_lastError.clear();
    if (!executor)
        return fail(QStringLiteral("No database given"));
    m_executor = std::move(executor);
    return true;
}

std::unique_ptr<AdoRecordset> AdoConnection::executeElsewhere(const QString& sql, const QVariantList& params)
{
    static const QRegularExpression firstWord(QStringLiteral("^\\s*(\\w+)"));
    const QString head = firstWord.match(sql).captured(1).toUpper();
    QString error;
    if (head == QLatin1String("SELECT") || head == QLatin1String("WITH")) {
        SqlExecutor::Rows rows;
        if (!m_executor->select(sql, params, rows, &error)) {
            fail(error.isEmpty() ? QStringLiteral("Unknown database error") : error);
            return std::make_unique<AdoRecordset>(m_lastError);
        }
        return std::make_unique<AdoRecordset>(std::move(rows.names), std::move(rows.rows));
    }
    int affected = -1;
    if (!m_executor->write(sql, params, &affected, &error)) {
        fail(error.isEmpty() ? QStringLiteral("Unknown database error") : error);
        return std::make_unique<AdoRecordset>(m_lastError);
    }
    return std::make_unique<AdoRecordset>(QString(), affected);
}

void AdoConnection::Close()
{
    m_executor.reset();
    closeRecordsets();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool AdoConnection::IsOpen() const
{
    return m_executor || (m_db.isValid() && m_db.isOpen());
}

std::unique_ptr<AdoRecordset> AdoConnection::Execute(const QString& sql, const QVariantList& params,
                                                     CursorType cursor)
{
    m_lastError.clear();
    if (!IsOpen()) {
        fail(QStringLiteral("The connection is not open"));
        return std::make_unique<AdoRecordset>(m_lastError);
    }
    if (m_executor)
        return executeElsewhere(sql, params);
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // PostgreSQL cannot prepare DDL, so a statement without values runs as it stands; values are
    // always bound, never pasted into the text.
    bool ran = false;
    if (params.isEmpty()) {
        ran = query.exec(sql);
    } else if (query.prepare(sql)) {
        for (const QVariant& value : params)
            query.addBindValue(value);
        ran = query.exec();
    }
    if (!ran) {
        fail(errorText(query.lastError()));
        return std::make_unique<AdoRecordset>(m_lastError);
    }
    if (!query.isSelect())
        return std::make_unique<AdoRecordset>(QString(), query.numRowsAffected());
    auto set = std::make_unique<AdoRecordset>(std::move(query), cursor);
    m_recordsets.removeIf([](const QPointer<AdoRecordset>& p) { return p.isNull(); });
    m_recordsets << set.get();
    return set;
}

AdoRecordset* AdoConnection::ExecuteQuery(const QString& sql, const QVariantList& params, bool staticCursor)
{
    return Execute(sql, params, staticCursor ? CursorType::Static : CursorType::ForwardOnly).release();
}

bool AdoConnection::BeginTrans()
{
    return IsOpen() && (m_executor || m_db.transaction() || fail(errorText(m_db.lastError())));
}

bool AdoConnection::CommitTrans()
{
    return IsOpen() && (m_executor || m_db.commit() || fail(errorText(m_db.lastError())));
}

bool AdoConnection::RollbackTrans()
{
    return IsOpen() && (m_executor || m_db.rollback() || fail(errorText(m_db.lastError())));
}

QString AdoConnection::driverName() const
{
    if (m_executor)
        return QStringLiteral("centre");
    return m_db.driverName();
}

QString AdoConnection::redactedUrl(const QString& url)
{
    if (!isPostgresUrl(url))
        return url;
    QUrl parsed(url);
    if (!parsed.password().isEmpty())
        parsed.setPassword(QStringLiteral("***"));
    return parsed.toString();
}

bool AdoConnection::fail(const QString& error)
{
    m_lastError = error;
    return false;
}

void AdoConnection::closeRecordsets()
{
    // Open sets hold queries on this connection; they must let go before it closes.
    for (const auto& set : std::as_const(m_recordsets)) {
        if (set)
            set->Close();
    }
    m_recordsets.clear();
}

} // namespace platform
